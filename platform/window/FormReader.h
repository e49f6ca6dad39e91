// Reads a form description in the class library's text form syntax:
//
//   object Form1: TForm1
//     Caption = 'Canny edge detection'
//     Font.Style = []
//     object Image1: TImage
//       Left = 201
//     end
//   end
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct TFormValue {
    enum TKind { Integer, String, Identifier, Set };
    TKind Kind = Integer;
    long long Number = 0;
    // The text of a String, or the name of an Identifier.
    std::string Text;
    // The names of a Set.
    std::vector<std::string> Items;
};

struct TFormProperty {
    std::string Name; // may be dotted: Font.Name
    TFormValue Value;
    int Line = 0;
};

struct TFormObject {
    std::string Name;
    std::string ClassName;
    std::vector<TFormProperty> Properties;
    std::vector<TFormObject> Children;
    int Line = 0;
};

// Throws Exception naming the line of the first thing it cannot read.
TFormObject ReadFormText(std::string_view text);

} // namespace Platform
