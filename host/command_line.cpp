#include "host/command_line.h"

namespace hostcmd {

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::vector<std::u16string> splitCommandLine(std::u16string_view line)
{
    std::vector<std::u16string> args;
    std::size_t i = 0;
    const std::size_t n = line.size();

    // The program name has rules of its own: quoted up to the next quote, else up to a blank;
    // backslashes mean nothing in it.
    if (i < n && line[i] == u'"') {
        ++i;
        while (i < n && line[i++] != u'"') {
        }
    } else {
        while (i < n && !isBlank(line[i]))
            ++i;
    }
    while (i < n && isBlank(line[i]))
        ++i;
    if (i >= n)
        return args;

    std::u16string current;
    // Quote state counts quotes: 0 outside, 1 inside; inside, "" gives a literal quote and
    // leaves the quoted part (the shell's long-standing rule).
    int quotes = 0;
    std::size_t backslashes = 0;
    bool inArgument = true;
    while (i < n) {
        const char16_t c = line[i];
        if (isBlank(c) && quotes == 0) {
            current.append(backslashes, u'\\');
            backslashes = 0;
            args.push_back(std::move(current));
            current.clear();
            inArgument = false;
            while (i < n && isBlank(line[i]))
                ++i;
            if (i < n)
                inArgument = true;
            continue;
        }
        if (c == u'\\') {
            ++backslashes;
            ++i;
            continue;
        }
        if (c == u'"') {
            // 2n backslashes before a quote: n backslashes, and the quote opens or closes.
            // 2n+1: n backslashes and a literal quote.
            current.append(backslashes / 2, u'\\');
            const bool literal = backslashes % 2 == 1;
            backslashes = 0;
            ++i;
            if (literal) {
                current += u'"';
                continue;
            }
            ++quotes;
            while (i < n && line[i] == u'"') {
                if (++quotes == 3) {
                    current += u'"';
                    quotes = 0;
                }
                ++i;
            }
            if (quotes == 2)
                quotes = 0;
            continue;
        }
        current.append(backslashes, u'\\');
        backslashes = 0;
        current += c;
        ++i;
    }
    if (inArgument) {
        current.append(backslashes, u'\\');
        args.push_back(std::move(current));
    }
    return args;
}

std::string wideToUtf8(const char16_t* text)
{
    if (!text)
        return {};
    std::size_t length = 0;
    while (length < kMaxArgumentUnits && text[length] != 0)
        ++length;

    std::string out;
    out.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (isHighSurrogate(c)) {
            // The low half must lie inside the counted part: a pair split by the cut is as
            // invalid as any other lone half.
            if (i + 1 >= length || !isLowSurrogate(text[i + 1]))
                return {};
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            appendUtf8(out, cp);
            ++i;
        } else if (isLowSurrogate(c)) {
            return {};
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

std::vector<std::string> commandLineArgumentsUtf8(const char16_t* commandLine)
{
    std::vector<std::string> result;
    if (!commandLine)
        return result;
    for (const std::u16string& arg : splitCommandLine(commandLine))
        result.push_back(wideToUtf8(arg.c_str()));
    return result;
}

} // namespace hostcmd
