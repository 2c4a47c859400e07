// GTK on a private X server for the tests that build ZAVDorlink's widgets in
// their own process: the server and gtk_init for the whole test program, and a
// bounded wait that lets the toolkit run.
#pragma once

#include "xvfb.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <memory>
#include <string>

// Register once per test program:
//   gtk_display* const display_env = add_gtk_display();
class gtk_display : public ::testing::Environment {
  public:
    const std::string& display() const { return server_->display(); } // ":N"

    void SetUp() override {
        server_ = std::make_unique<xvfb>();
        ASSERT_TRUE(server_->ok());
        setenv("DISPLAY", server_->display().c_str(), 1);
        int argc = 0;
        ASSERT_TRUE(gtk_init_check(&argc, nullptr));
    }
    void TearDown() override { server_.reset(); }

  private:
    std::unique_ptr<xvfb> server_;
};

// Lets the toolkit run until `done()` holds (bounded).
template <class F>
bool run_until(F done, std::chrono::milliseconds limit = 10s) {
    return wait_until(
        [&] {
            while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
            return done();
        },
        limit);
}

// A gtk_display registered with GoogleTest, which owns it.
inline gtk_display* add_gtk_display() {
    auto* env = new gtk_display;
    ::testing::AddGlobalTestEnvironment(env);
    return env;
}
