#include "Calculator.h"

#include "Console.h"
#include "ErrorTrap.h"
#include "NumberOutput.h"
#include "NumberText.h"
#include "TapeListener.h"

#include <algorithm>
#include <string>
#include <string_view>

using ErrorTrap::step;

namespace {

bool belowZeroDigit(char c) { return static_cast<unsigned char>(c) < '0'; }
bool aboveSlash(char c) { return static_cast<unsigned char>(c) > '/'; }
bool isOperator(char c) { return c == '*' || c == '/' || c == '+' || c == '-'; }

// Refusing a line: the alert, and the line is dropped.
Next refuse()
{
    soundAlert();
    return Next::promptForCalculation;
}

// The operator table: the colours of the tape text and of the result, and the operation.
struct Operation {
    float inputColor;
    float resultColor;
    double (*compute)(float, float);
};

Operation operationFor(char op)
{
    switch (op) {
    case '*': return {14, 4, NumberText::multiply};
    case '/': return {7, 4, NumberText::divide};
    case '+': return {10, 4, NumberText::add};
    default: return {13, 15, NumberText::subtract};
    }
}

float parsed(std::string_view text) { return NumberText::toSingle(NumberText::parse(text)); }

} // namespace

Next interpretLine(CalculatorState& c)
{
    std::string& line = c.inputLine;
    // The prompt row is erased first, whatever the line turns out to be.
    Console::setColor(6, 0);
    Console::moveTo(whole(c.calcRow + 1), 4);
    Console::writeLine(blanks(41));
    Console::setColor(4, 0);
    Console::moveTo(whole(c.calcRow + 1), Layout::resultColumn);
    Console::writeLine(blanks(22));
    // A "/" at either end of a longer line is refused.
    if (line.size() > 1 && line.front() == '/') {
        return refuse();
    }
    if (line.size() > 1 && line.back() == '/') {
        return refuse();
    }
    // A trailing "-" negates: "12-" is "-12".
    if (line.size() > 1 && line.back() == '-') {
        line.pop_back();
        line.insert(line.begin(), '-');
    }
    // The commands. Compared as views: against a string, each literal would be
    // measured and compared in full on every line.
    const std::string_view command = line;
    if (command == ".") {
        showHelp();
        return Next::promptForCalculation;
    }
    if (command == "/") {
        sendScreenToPrinter(c);
        return Next::promptForCalculation;
    }
    if (command == ".." && c.memory == 0) {
        showMemory(c);
        return Next::promptForCalculation;
    }
    if (command == "0") {
        c.calcRow = c.calcRow - 1; // the panel then lists the page just finished
        return Next::drawMainScreen;
    }
    if (command == "-") {
        c.memory = 0;
        showMemory(c);
        return Next::promptForCalculation;
    }
    // The memory's text put in at either end is one operand: the sign in its exponent
    // form (" 1.234568E+07") must never be taken for the line's operator, so the
    // operator is looked for only in the typed part between them.
    std::size_t typedFrom = 0;
    std::size_t typedTo = line.size();
    // A final "." after an operator stands for the memory.
    if (line.size() > 1 && line.back() == '.' && c.memory > 0) {
        if (!belowZeroDigit(line[line.size() - 2])) {
            return refuse();
        }
        typedTo = line.size() - 1;
        line.replace(typedTo, 1, NumberText::toText(c.memory));
        c.equalsColor = 9;
    }
    // So does a leading "." before one, in the line as the final "." may have left it.
    if (c.memory > 0 && line.size() > 1 && line.front() == '.' && belowZeroDigit(line[1])) {
        const std::string memoryText = NumberText::toText(c.memory);
        line = memoryText + line.substr(1);
        typedFrom = memoryText.size();
        typedTo += memoryText.size() - 1;
        c.equalsColor = 9;
    }
    // The first operator makes a calculation of the numbers around it.
    const auto typedEnd = line.begin() + static_cast<std::ptrdiff_t>(typedTo);
    const auto found = std::find_if(line.begin() + static_cast<std::ptrdiff_t>(typedFrom), typedEnd, isOperator);
    const std::size_t p = found != typedEnd ? static_cast<std::size_t>(found - line.begin()) : std::string::npos;
    if (p != std::string::npos) {
        c.operatorText = line.substr(p, 1);
        // A number that does not fit leaves the old operand.
        step([&] { c.operandA = parsed(std::string_view(line).substr(0, p)); });
        step([&] { c.operandB = parsed(std::string_view(line).substr(p + 1)); });
        // A division by zero or an overflow leaves the old result.
        const Operation operation = operationFor(line[p]);
        c.inputColor = operation.inputColor;
        c.resultColor = operation.resultColor;
        step([&] { c.result = NumberText::toSingle(operation.compute(c.operandA, c.operandB)); });
        // The " = " is written even when the result faulted: the old result is shown and totalled.
        Console::setColor(whole(c.equalsColor), std::nullopt);
        Console::moveTo(whole(c.calcRow), Layout::equalsColumn);
        Console::writeLine(" = ");
        // A total that would overflow stays as it was.
        step([&] { c.runningTotal = NumberText::toSingle(NumberText::add(c.runningTotal, c.result)); });
        // A memory reference's colour is for its own calculation only.
        c.equalsColor = 15;
        // The tape records the operands as they now stand, old values of faulted ones included.
        line = NumberText::toText(c.operandA) + c.operatorText + NumberText::toText(c.operandB);
    } else {
        // A number followed by "." goes into the memory: shown empty, the memory takes the line's number.
        if (!line.empty() && line.back() == '.') {
            c.memory = 0;
            showMemory(c);
            return Next::promptForCalculation;
        }
        // A plain number is added to the total; a line ending below "0" computes nothing
        // and keeps the colours and result from before.
        if (!line.empty() && aboveSlash(line.back())) {
            step([&] { c.result = parsed(line); });
            line += "+";
            step([&] { c.runningTotal = NumberText::toSingle(NumberText::add(c.runningTotal, c.result)); });
            c.resultColor = 4;
            c.inputColor = 10;
        }
    }
    // The calculation line: the result, the label, and the text ending before the " = ".
    Console::setColor(whole(c.resultColor), 0);
    Console::moveTo(whole(c.calcRow), Layout::resultColumn);
    NumberText::formatPicture(resultPicture, c.result);
    Console::setColor(2, 0);
    Console::moveTo(whole(c.calcRow), Layout::labelColumn);
    Console::write("Calculation: ");
    Console::setColor(whole(c.inputColor), 0);
    // A text of 44 characters or more cannot end in column 43 and is written from
    // behind the label instead.
    step([&] { Console::moveTo(std::nullopt, Layout::equalsColumn - static_cast<int>(line.size())); });
    Console::writeLine(line);
    c.history[static_cast<std::size_t>(whole(c.calcRow))] = line;
    tellTapeOfLine(c);
    c.calcRow = c.calcRow + 1;
    return Next::promptForCalculation;
}
