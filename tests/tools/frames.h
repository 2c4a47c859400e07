// Splits what the simulated node sent into monitor frames and says what each
// frame is, for tests of the traffic it makes up.
#pragma once

#include <string>
#include <vector>

struct monitor_frame {
    std::string content; // between 0xFF and 0xFE
    int colour = -1;     // the colour code's index byte, -1 for none
    std::string header;  // the first line, without a colour code
    int port = 0;        // from "Port=N"
    bool tx = false;     // the time stamp ends in T
    bool supervisory = false;
    bool info = false;  // an I frame
    bool ui = false;    // a UI frame
    bool nodes = false; // holds ">NODES"
};

// The complete monitor frames in a stream without port-list frames; the
// session text between them goes to `text` if given.
inline std::vector<monitor_frame> split_frames(const std::string& stream,
                                               std::string* text = nullptr) {
    std::vector<monitor_frame> frames;
    size_t pos = 0;
    while (pos < stream.size()) {
        size_t open = stream.find('\xFF', pos);
        if (text) text->append(stream, pos, open == std::string::npos ? open : open - pos);
        if (open == std::string::npos) break;
        size_t end = stream.find('\xFE', open + 1);
        if (end == std::string::npos) break;
        monitor_frame f;
        f.content = stream.substr(open + 1, end - open - 1);
        std::string body = f.content;
        if (body.size() >= 2 && body[0] == '\x1B') {
            f.colour = static_cast<unsigned char>(body[1]);
            body = body.substr(2);
        }
        f.header = body.substr(0, body.find('\r'));
        f.tx = f.header.size() > 8 && f.header[8] == 'T';
        size_t p = f.header.find(" Port=");
        if (p != std::string::npos) f.port = atoi(f.header.c_str() + p + 6);
        size_t lt = f.header.find(" <");
        std::string control = lt == std::string::npos ? "" : f.header.substr(lt + 2);
        for (const char* s : {"RR ", "RNR ", "REJ ", "SABM ", "UA ", "DISC ", "DM "})
            if (control.starts_with(s)) f.supervisory = true;
        f.info = control.starts_with("I ");
        f.ui = control.starts_with("UI ");
        f.nodes = f.content.find(">NODES") != std::string::npos;
        frames.push_back(f);
        pos = end + 1;
    }
    return frames;
}
