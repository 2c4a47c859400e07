// The pieces of ending the program that run without a terminal: the signal
// flag, the reasons, and telling a keyboard at its end from one that is quiet.
#include "program_end.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

TEST(ProgramEnd, EachCauseHasItsReason) {
    struct Case {
        int signo;
        const char* reason;
    };
    const Case cases[] = {
        {0, "keyboard input ended"},       {SIGHUP, "the terminal hung up (SIGHUP)"},
        {SIGTERM, "terminated (SIGTERM)"}, {SIGINT, "interrupted (SIGINT)"},
        {SIGUSR1, "ended by a signal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signo);
        EXPECT_STREQ(end_reason(c.signo), c.reason);
    }
}

TEST(ProgramEnd, SignalsOnlyNoteThemselves) {
    end_signals_install();
    EXPECT_EQ(end_signal_pending(), 0);
    for (int signo : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo);
        ASSERT_EQ(raise(signo), 0); // the test goes on: the handler only set the flag
        EXPECT_EQ(end_signal_pending(), signo);
        program_end_reset();
        EXPECT_EQ(end_signal_pending(), 0);
    }
    signal(SIGHUP, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

TEST(ProgramEnd, KeyboardAtItsEndIsToldFromAQuietOne) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    EXPECT_FALSE(keyboard_at_end(p[0])); // open and quiet
    close(p[1]);
    EXPECT_TRUE(keyboard_at_end(p[0])); // the writer is gone: end of file
    close(p[0]);
    const int null = open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    EXPECT_TRUE(keyboard_at_end(null));
    close(null);
}
