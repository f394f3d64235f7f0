/*
 * Starts the screen, keyboard, line editor and picker modules in sequence, adding the colours only
 * when the caller asks for them.
 */
#include "program/module_startup.h"

#include "convert/colours.h"
#include "kit/key_reader.h"
#include "kit/line_editor.h"
#include "kit/screen_write.h"
#include "picker/options.h"

namespace program {
using convert::ColourStartup;

void StartModules(StartUpTo last) {
  kit::ScreenWriteStartup();
  kit::KeyReaderStartup();
  kit::LineEditorStartup();
  picker::PickerStartup();
  if (last == StartUpTo::TheColours) ColourStartup();
}

}  // namespace program
