/*
 * Splits a source into lines and each line into tokens: bare words, quoted strings with escapes,
 * and key=value pairs. TokenizeSourceLine drives readToken, which picks readQuoted or readBare,
 * then requires a blank or the line end after each token; checkBytes vets the raw bytes once the
 * line is read. ParseSourceInt reads numeric token text and QuoteSourceText writes text back in
 * quoted form for messages.
 */
#include "lib/SourceTokens.h"

#include <charconv>
#include <cstdio>

namespace irt {

std::vector<std::string_view> SplitSourceLines(std::string_view Text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < Text.size()) {
        size_t end = Text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = Text.size();
        lines.push_back(Text.substr(pos, end - pos));
        // A CR LF pair is skipped as one break, so it yields no empty extra line; two bare LFs
        // give two empty lines, and an empty text none.
        pos = end;
        if (pos < Text.size()) pos += (Text[pos] == '\r' && pos + 1 < Text.size() && Text[pos + 1] == '\n') ? 2 : 1;
    }
    return lines;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted string starting at Line[pos] == '"'; pos ends past the closing quote.
bool readQuoted(std::string_view Line, size_t& pos, std::string& out, std::string& error) {
    ++pos;
    while (pos < Line.size() && Line[pos] != '"') {
        char c = Line[pos++];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the line end breaks out and is reported below as an unterminated string.
        if (pos >= Line.size()) break;
        char e = Line[pos++];
        if (e == '\\' || e == '"') {
            out += e;
        } else if (e == 't') {
            out += '\t';
        } else if (e == 'x' && pos + 1 < Line.size() && hexDigit(Line[pos]) >= 0 && hexDigit(Line[pos + 1]) >= 0) {
            out += static_cast<char>(hexDigit(Line[pos]) * 16 + hexDigit(Line[pos + 1]));
            pos += 2;
        } else {
            error = std::string("bad escape \\") + e + " (use \\\\, \\\", \\t or \\xNN)";
            return false;
        }
    }
    if (pos >= Line.size()) {
        error = "unterminated quoted string";
        return false;
    }
    ++pos;
    return true;
}

std::string readBare(std::string_view Line, size_t& pos, bool stopAtEquals) {
    size_t start = pos;
    while (pos < Line.size() && !isBlank(Line[pos]) && Line[pos] != '"' && !(stopAtEquals && Line[pos] == '=')) ++pos;
    return std::string(Line.substr(start, pos - start));
}

bool readToken(std::string_view Line, size_t& pos, SourceToken& tok, std::string& error) {
    // The caller only gets here with pos inside the line on a non-blank byte.
    if (Line[pos] == '"') {
        tok.Quoted = true;
        return readQuoted(Line, pos, tok.Text, error);
    }
    std::string word = readBare(Line, pos, true);
    if (pos < Line.size() && Line[pos] == '=') {
        if (word.empty()) {
            error = "'=' without a key";
            return false;
        }
        tok.Key = word;
        ++pos;
        if (pos < Line.size() && Line[pos] == '"') {
            tok.Quoted = true;
            return readQuoted(Line, pos, tok.Text, error);
        }
        tok.Text = readBare(Line, pos, false);
    } else {
        tok.Text = word;
    }
    // Catches text such as ab"c; after a quoted token the caller's blank check reports a glued
    // word instead.
    if (pos < Line.size() && Line[pos] == '"') {
        error = "a quote inside a word";
        return false;
    }
    return true;
}

// Bytes above 0x7F and control bytes other than tab are refused.
bool checkBytes(std::string_view Content, std::string& error) {
    for (char ch : Content) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            const char* hex = "0123456789ABCDEF";
            error = std::string("byte 0x") + hex[c >> 4] + hex[c & 15] +
                    " outside an escape: write code page 936 text as \\xNN escapes";
            return false;
        }
        if (c < 0x20 && c != '\t') {
            error = "control character in the line";
            return false;
        }
    }
    return true;
}

} // namespace

bool TokenizeSourceLine(std::string_view Line, SourceTokens& Tokens, std::string& Error) {
    Tokens.clear();
    size_t pos = 0;
    for (;;) {
        while (pos < Line.size() && isBlank(Line[pos])) ++pos;
        // '#' starts a comment only where a token would start; inside a word or quoted string it
        // is ordinary. Bytes are checked after the tokens, so a token error wins, and comment text
        // is not checked.
        if (pos >= Line.size() || Line[pos] == '#') return checkBytes(Line.substr(0, pos), Error);
        SourceToken tok;
        if (!readToken(Line, pos, tok, Error)) return false;
        if (pos < Line.size() && !isBlank(Line[pos])) {
            Error = "blank expected after a token";
            return false;
        }
        Tokens.push_back(std::move(tok));
    }
}

bool ParseSourceInt(std::string_view Text, int64_t Min, int64_t Max, int64_t& Value) {
    bool neg = false;
    if (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) {
        neg = Text[0] == '-';
        Text.remove_prefix(1);
    }
    int base = 10;
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        base = 16;
        Text.remove_prefix(2);
    }
    if (Text.empty()) return false;
    uint64_t mag = 0;
    auto [p, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), mag, base);
    if (ec != std::errc() || p != Text.data() + Text.size()) return false;
    constexpr uint64_t maxMag = uint64_t(1) << 63;
    // The magnitude 2^63 fits only as a negative: "-9223372036854775808" is accepted, the same
    // digits without the sign are refused.
    if (mag > maxMag || (!neg && mag == maxMag)) return false;
    // 0 - mag wraps in unsigned arithmetic and converts to the negative value; "-0x80" gives -128.
    // Value is written only when every check passes.
    int64_t v = neg ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
    if (v < Min || v > Max) return false;
    Value = v;
    return true;
}

std::string QuoteSourceText(std::string_view Text) {
    std::string out = "\"";
    for (char ch : Text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

} // namespace irt
