#include "Sources/HarrowdeskDiagnostics/Brand/SVGPath.h"

#include "QVXCore/Support/Text.h"

#include <QString>

#include <cctype>
#include <charconv>
#include <optional>

namespace tavrel::app::SVGPath {

namespace {

// The whole buffer as a C-locale decimal number, or nothing.
std::optional<double> parseNumber(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isLetter(std::string_view character) {
    const QString text = QString::fromUtf8(character.data(), static_cast<qsizetype>(character.size()));
    return !text.isEmpty() && text.at(0).isLetter();
}

}  // namespace

std::vector<Token> tokens(std::string_view data) {
    std::vector<Token> list;
    std::string buffer;
    bool hasPoint = false;
    auto flush = [&] {
        if (auto number = parseNumber(buffer)) list.push_back(Token::value(*number));
        buffer.clear();
        hasPoint = false;
    };
    for (std::string_view ch : Text::characters(data)) {
        if (ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9') {
            buffer += ch;
        } else if (ch == ".") {
            if (hasPoint) flush();  // "0.5.5" is 0.5 and .5
            hasPoint = true;
            buffer += '.';
        } else if (ch == "-" || ch == "+") {
            if (!buffer.empty() && (buffer.back() == 'e' || buffer.back() == 'E')) {
                buffer += ch;
            } else {
                flush();  // a sign starts a number: "10-5" is 10 and -5
                buffer += ch;
            }
        } else if (ch == "e" || ch == "E") {
            buffer += ch;
        } else {
            flush();
            if (isLetter(ch)) list.push_back(Token::command(std::string(ch)));
        }
    }
    flush();
    return list;
}

QPainterPath path(std::string_view data) {
    const auto list = tokens(data);
    QPainterPath result;
    QPointF current, start, lastControl;
    bool noPreviousCurve = true;
    std::string command = " ";
    std::size_t cursor = 0;

    auto forgetControl = [&] {
        lastControl = {};
        noPreviousCurve = true;
    };

    while (cursor < list.size()) {
        const std::size_t stepStart = cursor;
        if (list[cursor].kind == Token::Kind::command) command = list[cursor++].letter;

        const bool relative = !command.empty() && command != " " && QString::fromStdString(command).at(0).isLower();
        const char action = command.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(command[0])))
                                                : '\0';
        std::size_t needed = 0;
        switch (action) {
        case 'M': case 'L': needed = 2; break;
        case 'H': case 'V': needed = 1; break;
        case 'C': needed = 6; break;
        case 'S': needed = 4; break;
        default: needed = 0; break;
        }
        std::vector<double> n;
        while (n.size() < needed && cursor < list.size() && list[cursor].kind == Token::Kind::number)
            n.push_back(list[cursor++].number);

        const QPointF offset = relative ? current : QPointF();
        if (n.size() == needed) {
            switch (action) {
            case 'M': {
                forgetControl();
                const QPointF p = QPointF(n[0], n[1]) + offset;
                result.moveTo(p);
                current = start = p;
                command = relative ? "l" : "L";  // further pairs draw lines
                break;
            }
            case 'L': {
                forgetControl();
                const QPointF p = QPointF(n[0], n[1]) + offset;
                result.lineTo(p);
                current = p;
                break;
            }
            case 'H':
                forgetControl();
                current.setX(n[0] + (relative ? current.x() : 0));
                result.lineTo(current);
                break;
            case 'V':
                forgetControl();
                current.setY(n[0] + (relative ? current.y() : 0));
                result.lineTo(current);
                break;
            case 'C': {
                const QPointF c1 = QPointF(n[0], n[1]) + offset, c2 = QPointF(n[2], n[3]) + offset,
                              end = QPointF(n[4], n[5]) + offset;
                result.cubicTo(c1, c2, end);
                lastControl = c2;
                current = end;
                noPreviousCurve = false;
                break;
            }
            case 'S': {
                const QPointF c1 = noPreviousCurve ? current : 2 * current - lastControl;
                const QPointF c2 = QPointF(n[0], n[1]) + offset, end = QPointF(n[2], n[3]) + offset;
                result.cubicTo(c1, c2, end);
                lastControl = c2;
                current = end;
                noPreviousCurve = false;
                break;
            }
            case 'Z':
                result.closeSubpath();
                current = start;
                forgetControl();
                break;
            default: break;
            }
        }
        // A number with no command it could belong to is skipped by itself.
        if (cursor == stepStart) ++cursor;
    }
    return result;
}

}  // namespace tavrel::app::SVGPath
