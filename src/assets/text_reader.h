// Whitespace-separated tokens of a small text file, for the mesh, pose and
// direction readers. The whole file is held in memory so a reader can tell
// how many tokens could still follow and reject a count the file cannot
// hold before allocating it. A reader stops at the first token that does
// not read and reports one line naming the file, the line and what it
// expected. Numbers are parsed locale-independently; "inf" and "nan" are
// not numbers here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/log.h"

// How a reader got on; whatever was read before a failure is kept.
enum class ReadStatus {
    complete,  // every expected token read
    partial,   // stopped at a token that did not read or a count that was refused; reported
    missing,   // the file could not be read whole; reported
};

// A token as it goes into a message: at most 40 bytes, control bytes as '?'.
std::string printable_token(std::string_view token);

class TextReader {
public:
    // kind names the file in messages ("Mesh file"); file is the name as given.
    TextReader(LogSite site, std::string kind, std::string file);

    // Reads the whole of path; false (nothing logged) when it cannot be read whole.
    bool open(const std::string& path);
    // Reads text, a file's contents read before.
    void open_text(std::string text);

    // The next token into value; on failure logs "expected <describe()>" and
    // returns false, and so does every later read.
    template <typename Describe>
    bool read_float(float& value, Describe describe) {
        return check(next_token() && parse_float(token_, value), describe);
    }
    template <typename Describe>
    bool read_int(std::int32_t& value, Describe describe) {
        return check(next_token() && parse_int(token_, value), describe);
    }
    template <typename Describe>
    bool read_word(std::string& value, Describe describe) {
        if (!check(next_token(), describe)) return false;
        value.assign(token_);
        return true;
    }
    // An integer from low to high.
    template <typename Describe>
    bool read_int_in(std::int32_t& value, std::int32_t low, std::int32_t high, Describe describe) {
        const bool ok = next_token() && parse_int(token_, value) && value >= low && value <= high;
        return check(ok, describe);
    }
    // An index below limit.
    template <typename Describe>
    bool read_index(std::uint32_t& value, std::size_t limit, Describe describe) {
        std::int32_t read = 0;
        const bool ok = next_token() && parse_int(token_, read) && read >= 0 && static_cast<std::size_t>(read) < limit;
        if (ok) value = static_cast<std::uint32_t>(read);
        return check(ok, describe);
    }
    // A count of records of tokens_per_record tokens each that the rest of
    // the file can hold; describe receives the largest such count.
    template <typename Describe>
    bool read_count(std::int32_t& value, std::size_t tokens_per_record, Describe describe) {
        const bool read = next_token() && parse_int(token_, value);
        const std::size_t limit = count_limit(tokens_per_record);
        return check(read && value >= 0 && static_cast<std::size_t>(value) <= limit, [&] { return describe(limit); });
    }

    // Stops reading for a value found wrong after it was read: logs
    // "<kind> '<file>' line L: expected <expected>, found '<found>'."
    void refuse(int line, std::string_view expected, std::string_view found);
    // Logs "<kind> '<file>': <message>", for a fault found after reading.
    void report(std::string_view message);
    // Logs "<kind> '<file>' couldn't be read (<why open failed>); <consequence>".
    void report_missing(std::string_view consequence);

    bool failed() const { return failed_; }
    // Line of the most recent token (1 for the first line).
    int line() const { return token_line_; }
    ReadStatus status() const { return failed_ ? ReadStatus::partial : ReadStatus::complete; }
    // Largest count of records of tokens_per_record tokens that can still follow.
    std::size_t count_limit(std::size_t tokens_per_record) const;

    // Whole-token parses; a trailing unread character fails the parse.
    static bool parse_float(std::string_view token, float& value);
    static bool parse_int(std::string_view token, std::int32_t& value);

private:
    bool next_token();

    template <typename Describe>
    bool check(bool ok, Describe describe) {
        if (ok) return true;
        if (!failed_) fail(describe());
        return false;
    }
    void fail(const std::string& expected);

    LogSite site_;
    std::string kind_;
    std::string file_;
    std::string text_;
    std::string why_;  // why open failed
    std::size_t position_ = 0;
    int line_ = 1;
    int token_line_ = 1;
    std::string_view token_;
    bool failed_ = false;
};
