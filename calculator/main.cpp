// Until the calculator's screen exists, the program shows how it reads and writes
// numbers: each line of input, as the tape would record it and as its columns show it.
#include "ErrorTrap.h"
#include "NumberText.h"

#include <iostream>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--version") {
        std::cout << "Tallyrex " << TALLYREX_VERSION << '\n';
        return 0;
    }
    std::cout << "Tallyrex " << TALLYREX_VERSION << ": type a number per line (end with Ctrl+D)\n";
    std::string line;
    while (std::getline(std::cin, line)) {
        const bool stored = ErrorTrap::step([&] {
            const float value = NumberText::toSingle(NumberText::parse(line));
            std::cout << "tape '" << NumberText::toText(value) << "'  result '"
                      << NumberText::pictureText("##########.#####", value) << "'  total '"
                      << NumberText::pictureText("#######.###", value) << "'\n";
        });
        if (!stored) {
            std::cout << "fault\n";
        }
    }
    return 0;
}
