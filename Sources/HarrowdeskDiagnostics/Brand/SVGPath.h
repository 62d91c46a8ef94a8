#pragma once

#include <QPainterPath>

#include <string>
#include <string_view>
#include <vector>

// Vector path data in the SVG command syntax, as far as the word mark uses
// it: move, line, horizontal and vertical line, cubic and smooth cubic curve
// and close, absolute or relative. It never fails: malformed input gives
// whatever path its well-formed parts describe.
namespace tavrel::app::SVGPath {

struct Token {
    enum class Kind { command, number };
    Kind kind = Kind::number;
    std::string letter;  // a command letter as written
    double number = 0;

    static Token command(std::string letter) { return {Kind::command, std::move(letter), 0}; }
    static Token value(double number) { return {Kind::number, {}, number}; }
    bool operator==(const Token&) const = default;
};

std::vector<Token> tokens(std::string_view data);
// Coordinates as written, y pointing down.
QPainterPath path(std::string_view data);

}  // namespace tavrel::app::SVGPath
