// The language the program draws in. It is not translated yet, so every word and digit it shows is
// English whatever the session's language: numbers, dates and the kinds of files the desktop's
// type database names all follow the program's own language, so one window never mixes two
// languages, two kinds of digits or two reading directions.
//
// Thread-safety: call once on the GUI thread before any window, model or worker is made; what it
// sets is read from every thread afterwards.
#pragma once

namespace pelk::desktop {

void useProgramLanguage();

}  // namespace pelk::desktop
