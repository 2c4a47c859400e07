// Runs a program in a tmux pane of its own (a private tmux server) and reads
// its screen back as a person would see it, with the colours of each cell.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct cell_style {
    int fg = -1; // 0..7 for the basic colours, -1 for the default
    int bg = -1;
    bool bold = false;
    bool reverse = false;
};

class tmux_screen {
  public:
    // Starts `command` (run by /bin/sh) in a detached pane of cols x rows, with
    // the environment variables `env` ("NAME=value") added.
    tmux_screen(const std::string& command, int cols = 80, int rows = 24,
                const std::vector<std::string>& env = {});
    ~tmux_screen();
    tmux_screen(const tmux_screen&) = delete;
    tmux_screen& operator=(const tmux_screen&) = delete;

    // Keys in tmux send-keys notation ("C-a", "Enter", "Up", "PPage"), one per argument.
    void keys(const std::vector<std::string>& keys);
    // One key n times in a row, as a held key sends it.
    void key_times(const std::string& key, int n);
    // Literal text, sent as typed characters.
    void type(const std::string& text);
    // The bytes of a file, pasted into the pane as a terminal pastes them.
    void paste_file(const std::string& path);
    void resize(int cols, int rows);
    // From now on appends every byte that the program writes to the pane to
    // the file at path (tmux pipe-pane), for a look at what reached the terminal.
    void pipe_output(const std::string& path);
    // The pane's title, which a program sets with an escape sequence.
    std::string title();
    // Whether the program rang the terminal bell since the pane began (the
    // window's bell flag, which stays set).
    bool bell_rung();

    // The screen as text, one string per row, trailing blanks removed.
    std::vector<std::string> rows();
    std::string text(); // rows joined by newlines
    // Row r of the screen, empty when the screen has no such row.
    std::string row(int r);
    // The style of every cell of the last capture (call rows() or text() first).
    cell_style style_at(int row, int col) const;
    // Cursor position of the pane.
    void cursor(int& row, int& col);

    // Waits until the screen contains `needle` (bounded); returns whether it did.
    bool wait_for(const std::string& needle,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits until cond() holds (bounded; cond may read rows(), style_at(), cursor());
    // returns whether it did.
    bool wait_until(const std::function<bool()>& cond,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits until the program in the pane has ended (bounded); returns whether it did.
    bool wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits until the screen no longer changes for `quiet` (bounded by `limit`).
    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                std::chrono::milliseconds limit = std::chrono::seconds(5));

    // Whether the program in the pane is still running, and its exit status once it ended.
    bool running();
    int exit_status();
    // Process id of the program in the pane.
    int pid();

  private:
    std::string tmux(const std::string& args);
    void capture();
    std::string socket_;
    std::vector<std::string> rows_;
    std::vector<std::vector<cell_style>> styles_;
};

// Runs a shell command and returns its standard output.
std::string run_capture(const std::string& command);

// How often needle occurs in text, overlapping occurrences counted.
inline size_t count_of(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        n++;
    return n;
}
