/*
 * Parses a form description into a tree of TFormObject in one pass, by recursive descent.
 * ReadObject reads a header, then properties and nested objects up to the matching end, calling
 * itself for each nested object and ReadValue for each value. The reading methods share Position,
 * the next unread character, and Line, which SkipBlanks counts up for the error messages. Only the
 * syntax is checked here; class and property names are passed on as written.
 */
#include "FormReader.h"

#include "SysUtils.h"

#include <cctype>
#include <charconv>

namespace Platform {

namespace {

// Text is a view, so the caller's characters must last as long as the parser; the result holds
// copies.
class TFormParser {
public:
    explicit TFormParser(std::string_view text) : Text(text) {}

    TFormObject ReadDocument() {
        TFormObject root = ReadObject();
        SkipBlanks();
        if (Position != Text.size())
            Fail("text after the last end");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw Exception("Form description, line " + std::to_string(Line) + ": " + what);
    }

    void SkipBlanks() {
        while (Position < Text.size()) {
            const char c = Text[Position];
            if (c == '\n')
                ++Line;
            if (c == '/' && Position + 1 < Text.size() && Text[Position + 1] == '/') {
                // Stops at the newline without passing it, so that the next round counts the line.
                while (Position < Text.size() && Text[Position] != '\n')
                    ++Position;
                continue;
            }
            if (!std::isspace(static_cast<unsigned char>(c)))
                return;
            ++Position;
        }
    }

    bool AtEnd() {
        SkipBlanks();
        return Position == Text.size();
    }

    // At the end this gives '\0', which matches no character looked for, so callers fail there
    // instead of reading on.
    char Peek() { return AtEnd() ? '\0' : Text[Position]; }

    void Expect(char c) {
        if (Peek() != c)
            Fail(std::string("expected '") + c + "'");
        ++Position;
    }

    static bool NameChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    }

    // A name, with dots between its parts when dotted is true.
    std::string ReadName(bool dotted) {
        SkipBlanks();
        const std::size_t start = Position;
        while (Position < Text.size() &&
               (NameChar(Text[Position]) || (dotted && Text[Position] == '.')))
            ++Position;
        // "x2" is a name; "2x" and an empty run of characters are not.
        if (Position == start || std::isdigit(static_cast<unsigned char>(Text[start])) != 0)
            Fail("expected a name");
        return std::string(Text.substr(start, Position - start));
    }

    TFormObject ReadObject() {
        TFormObject object;
        SkipBlanks();
        object.Line = Line;
        if (ReadName(false) != "object")
            Fail("expected 'object'");
        object.Name = ReadName(false);
        Expect(':');
        object.ClassName = ReadName(false);
        for (;;) {
            if (AtEnd())
                Fail("missing 'end' of " + object.Name);
            // AtEnd has skipped the blanks, so mark is the first character of the word. A nested
            // ReadObject expects to read "object" itself, hence the return to mark below.
            const std::size_t mark = Position;
            const int markLine = Line;
            // Dots are allowed for names such as Font.Name. Only the whole words "end" and
            // "object" are special, so a name such as "endless" still starts a property.
            const std::string word = ReadName(true);
            if (word == "end")
                return object;
            if (word == "object") {
                Position = mark;
                Line = markLine;
                object.Children.push_back(ReadObject());
                continue;
            }
            TFormProperty property;
            property.Name = word;
            // Taken before the value is read, so messages give the line of the name even when the
            // value stands on a later one.
            property.Line = Line;
            Expect('=');
            property.Value = ReadValue();
            object.Properties.push_back(std::move(property));
        }
    }

    TFormValue ReadValue() {
        TFormValue value;
        const char c = Peek();
        if (c == '\'') {
            value.Kind = TFormValue::String;
            value.Text = ReadString();
        } else if (c == '[') {
            value.Kind = TFormValue::Set;
            ++Position;
            // An empty set is allowed, but a comma needs a name after it: [fsBold,] fails.
            if (Peek() != ']') {
                value.Items.push_back(ReadName(false));
                while (Peek() == ',') {
                    ++Position;
                    value.Items.push_back(ReadName(false));
                }
            }
            Expect(']');
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c)) != 0) {
            value.Kind = TFormValue::Integer;
            const char* first = Text.data() + Position;
            const char* last = Text.data() + Text.size();
            // from_chars works within the two pointers and needs no terminator. A number beyond
            // long long or a lone minus sets error; "12px" stops at the p, a name character, and
            // fails as well.
            const auto [end, error] = std::from_chars(first, last, value.Number);
            if (error != std::errc() || (end != last && NameChar(*end)))
                Fail("expected a whole number");
            Position += static_cast<std::size_t>(end - first);
        } else {
            value.Kind = TFormValue::Identifier;
            value.Text = ReadName(false);
        }
        return value;
    }

    // 'text' with '' for a quote inside.
    std::string ReadString() {
        std::string text;
        ++Position;
        for (;;) {
            if (Position >= Text.size() || Text[Position] == '\n')
                Fail("unterminated text");
            // In 'it''s' the quote after "it" is followed by another, so the pair adds one quote;
            // the quote after the s stands alone and ends the text, giving it's.
            const char c = Text[Position++];
            if (c != '\'') {
                text += c;
            } else if (Position < Text.size() && Text[Position] == '\'') {
                text += '\'';
                ++Position;
            } else {
                return text;
            }
        }
    }

    std::string_view Text;
    std::size_t Position = 0;
    int Line = 1;
};

} // namespace

TFormObject ReadFormText(std::string_view text) {
    return TFormParser(text).ReadDocument();
}

} // namespace Platform
