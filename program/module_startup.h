#pragma once
// The start-up of the modules above the console, in their fixed order.
namespace program {

// The last module a caller needs started.
enum class StartUpTo {
  ThePicker,   // a test of the picker alone keeps the line editor's own colours
  TheColours,  // the programs: everything
};

// With the heap and the console in place: the kit's screen writing, key
// reader and line editor, the picker and, last, the colour module. Each
// relies on the ones before it: the picker's mouse threshold replaces the
// key reader's, the colour module's field colours the line editor's.
void StartModules(StartUpTo last = StartUpTo::TheColours);

}  // namespace program
