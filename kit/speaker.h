#pragma once
// The speaker: a tone of a frequency for a duration; returns when it has
// sounded, so two tones in a row sound as two.
namespace kit {

void Sound(int hz, int ms);
// The line editor's short beep for a refused key: 1000 Hz for 30 ms.
void ShortBeep();

}  // namespace kit
