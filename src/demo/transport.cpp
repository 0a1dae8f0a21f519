// The sections file and the time keys.
#include "demo/transport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "base/log.h"
#include "base/whole_file.h"
#include "demo/timeline.h"
#include "assets/asset_path.h"
#include "media/music_player.h"
#include "platform/platform.h"

namespace {

constexpr LogSite kSectionsLogSite{"sections", 0};

// One press of left or right moves the music by this many beats.
constexpr float kBar = 4.0f;  // beats

// Why a line is not "name first_beat"; empty when it is.
std::string line_fault(std::istringstream& words, Section& section, float previous_first) {
    std::string beat_text, extra;
    // A line of one word fails here. The name is read first, so a section's name can never be its
    // beat.
    if (!(words >> section.name >> beat_text)) return "expected \"name first_beat\"";
    if (words >> extra) return "more than a name and a beat";
    char* end = nullptr;
    const double beat = std::strtod(beat_text.c_str(), &end);
    // strtod must use up the whole word, so "12x" is refused, and so are infinities and NaN.
    if (end == beat_text.c_str() || *end != '\0' || !std::isfinite(beat)) return "'" + beat_text + "' is not a beat";
    // The range is checked on the double, before the narrowing to float below.
    if (beat < 0.0 || beat > kLastBeat) return "beat " + beat_text + " is outside 0 to 308";
    section.first_beat = static_cast<float>(beat);
    // The order is checked after the narrowing, so two beats equal as floats count as the same
    // beat and the later line is refused.
    if (section.first_beat <= previous_first) return "beat " + beat_text + " does not come after the section before";
    return "";
}

// The first beat after the section playing at beat, or the end of the demo.
float section_end(const std::vector<Section>& sections, int index) {
    // Only called with a section index of 0 or more. The last section runs to kLastBeat.
    const auto next = static_cast<std::size_t>(index + 1);
    return next < sections.size() ? sections[next].first_beat : kLastBeat;
}

}  // namespace

std::vector<Section> parse_sections(const std::string& text, const std::string& file) {
    std::vector<Section> sections;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Everything from '#' on is dropped. A line left blank is skipped but still counted, so
        // line numbers in messages match the file.
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream words(line);
        Section section;
        // The order is checked against the last line that was kept, so a refused line puts no
        // limit on the next. The first kept line only needs a beat above -1, which beat 0 passes.
        const float previous = sections.empty() ? -1.0f : sections.back().first_beat;
        if (const std::string fault = line_fault(words, section, previous); !fault.empty()) {
            log_error(kSectionsLogSite,
                      "'" + file + "' line " + std::to_string(number) + ": " + fault + "; the line is left out.");
            continue;
        }
        sections.push_back(section);
    }
    return sections;
}

std::vector<Section> read_sections(const std::string& path) {
    std::string text, why;
    // No sections file means no sections; one that cannot be read is said.
    if (!read_whole_file(asset_path(path), text, why)) {
        // A missing file gives no message; any other read failure is logged, and both give an
        // empty list.
        if (why != kNoSuchFile)
            log_error(kSectionsLogSite, "'" + path + "' cannot be read: " + why + "; there are no sections.");
        return {};
    }
    return parse_sections(text, path);
}

int section_at(const std::vector<Section>& sections, float beat) {
    int index = -1;
    // The scan stops at the first section that starts after beat, which relies on the ascending
    // order parse_sections keeps. With sections at 0, 32 and 64, beat 40 gives 1; a beat before
    // the first section, or an empty list, gives -1.
    for (std::size_t k = 0; k < sections.size() && sections[k].first_beat <= beat; ++k) index = static_cast<int>(k);
    return index;
}

Transport start_transport(MusicPlayer& music, double from_beat, double loop_from, double loop_to) {
    Transport transport;
    transport.sections = read_sections("assets/sections");
    double start = from_beat;
    // Both ends are clamped to 0..308. A loop from 400 to 500 becomes 308 to 308, fails the test
    // below and plays without a loop.
    transport.loop_from = static_cast<float>(std::clamp<double>(loop_from, 0.0, kLastBeat));
    transport.loop_to = static_cast<float>(std::clamp<double>(loop_to, 0.0, kLastBeat));
    // A loop wholly past the end would hold the demo on its last beat: no loop then.
    if (transport.loop_to > transport.loop_from) {
        transport.looping = true;
        // A start outside the loop begins at the loop's start instead. This test uses the values
        // as given, not the clamped ones.
        if (from_beat < loop_from || from_beat >= loop_to) start = transport.loop_from;
    }
    // A track shorter than the demo is sought past its end like any other beat.
    music.set_least_length(seconds_at(kLastBeat));
    music.seek(seconds_at(std::clamp<double>(start, 0.0, kLastBeat)));
    music.play();
    return transport;
}

float transport_beat(Transport& transport, MusicPlayer& music) {
    float beat = beats_at(music.position());
    // The position is read again after the seek, so the beat returned is the one the music is now
    // at.
    if (transport.looping && beat >= transport.loop_to) {
        music.seek(seconds_at(transport.loop_from));
        beat = beats_at(music.position());
        ++transport.jumps;
    }
    return beat;
}

std::string apply_time_keys(Transport& transport, const bool (&key_pressed)[256], MusicPlayer& music) {
    if (key_pressed[platform::key::space]) {
        transport.paused = !transport.paused;
        // The picture of the beat it stops at is drawn once, then held.
        transport.redraw = transport.paused;
        if (transport.paused)
            music.pause();
        else
            music.play();
    }
    if (key_pressed[platform::key::f5]) transport.redraw = true;  // a paused picture shows the rebuilt shaders
    // The beat is read once, before any seek below. When left and right are pressed in the same
    // frame, both step from the same beat and right's seek is the one that stays.
    const float beat = beats_at(music.position());
    const std::vector<Section>& sections = transport.sections;
    const int current = section_at(sections, beat);
    if (key_pressed[platform::key::left]) seek_transport(transport, music, beat - kBar);
    if (key_pressed[platform::key::right]) seek_transport(transport, music, beat + kBar);
    if (key_pressed[platform::key::home]) seek_transport(transport, music, 0.0f);
    if (key_pressed[platform::key::page_up] && !sections.empty())
        seek_transport(transport, music, current > 0 ? sections[static_cast<std::size_t>(current - 1)].first_beat : 0.0f);
    // Before the first section, current is -1, so page down goes to section 0.
    if (key_pressed[platform::key::page_down] && current + 1 < static_cast<int>(sections.size()))
        seek_transport(transport, music, sections[static_cast<std::size_t>(current + 1)].first_beat);
    std::string said;
    // Digit keys 1 to 9 go to sections in file order. With several pressed, the highest takes
    // effect, and only the last missing section is reported.
    for (int k = 0; k < 9; ++k) {
        if (!key_pressed['1' + k]) continue;
        if (k < static_cast<int>(sections.size()))
            seek_transport(transport, music, sections[static_cast<std::size_t>(k)].first_beat);
        else
            said = "no section " + std::to_string(k + 1) + " to go to: 'assets/sections' names " +
                   std::to_string(sections.size()) + ".";
    }
    if (key_pressed['L']) {
        if (transport.looping) {
            transport.looping = false;
        } else if (current >= 0) {
            transport.looping = true;
            transport.loop_from = sections[static_cast<std::size_t>(current)].first_beat;
            transport.loop_to = section_end(sections, current);
        }
    }
    return said;
}

void seek_transport(Transport& transport, MusicPlayer& music, float beat) {
    beat = std::clamp(beat, 0.0f, kLastBeat);
    // A seek out of the loop ends it; otherwise transport_beat would jump back at once.
    if (transport.looping && (beat < transport.loop_from || beat >= transport.loop_to)) transport.looping = false;
    music.seek(seconds_at(beat));
    // Set so that a paused picture is drawn again at the new beat.
    transport.redraw = true;
    ++transport.jumps;
}

bool frame_needs_drawing(Transport& transport) {
    const bool draw = !transport.paused || transport.redraw;
    // Cleared on every call, so one request gives one drawing while paused.
    transport.redraw = false;
    return draw;
}
