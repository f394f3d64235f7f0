#pragma once
// The main program that both converters share: the modules' start-up in
// their fixed order, the instructions panel, and the loop that lets the user
// pick files and converts each one. A program's own main module gives only
// its layout pair and its panel texts.
#include <string_view>

#include "convert/conversion.h"
#include "platform/strings.h"

namespace program {

// The panel's rows: four texts on rows 19 to 22, the last one on row 24.
constexpr int kPanelTexts = 5;

// What tells the two programs apart.
struct ProgramTexts {
  const convert::ConversionPair* Pair;
  std::string_view Panel[kPanelTexts];
};

// Starts the heap, the terminal, then the modules above it (StartModules).
// Without a terminal the program ends with exit code 1.
void StartProgram();

// The instructions panel at the bottom of the screen: a double frame from
// column 9, row 17 to column 70, row 25 with its inside left as it is, the
// texts at column 10.
void ShowInstructions(const ProgramTexts& texts);

// Clears the screen, shows the panel and runs the picker on "*.HHG". True
// when a file was chosen (its name in fileName); otherwise the screen is
// cleared and the result is false.
bool SelectFile(const ProgramTexts& texts, platform::String<80>& fileName);

// The whole program: start-up, then pick and convert until the user leaves
// the picker; ends with a cleared screen and exit code 0.
[[noreturn]] void RunProgram(const ProgramTexts& texts);

}  // namespace program
