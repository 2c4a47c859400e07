// Ctrl+A E: a draft written in the user's editor ($VISUAL, $EDITOR, editor
// or vi) on a new private file, then sent at the node's pace once asked
// "Send N lines? (y/n)".
#pragma once

#include <cstddef>

// Leaves the screen as a shell escape does, runs the editor, comes back and
// asks; the draft is removed afterwards, unless it could not be sent (not
// connected, or refused), when it is kept and named.
void compose_in_editor();
// The editor command: $VISUAL, else $EDITOR, else "editor" where it is on
// PATH, else "vi" (an empty variable counts as not set).
[[nodiscard]] const char* editor_command(const char* visual, const char* editor, const char* path);
// The folder for the draft: $XDG_RUNTIME_DIR when it is a folder, else
// $TMPDIR when it is one, else /tmp.
[[nodiscard]] const char* draft_folder(const char* runtime_dir, const char* tmpdir);
// Makes the draft file (mode 0600) in `folder`; its path goes into `path`.
// False when it cannot be made.
[[nodiscard]] bool make_draft(const char* folder, char* path, size_t size);
