/*
 * Makes US English the locale that default-constructed QLocale objects use.
 */
#include "platform/desktop/program_language.h"

#include <QLocale>

namespace pelk::desktop {

void useProgramLanguage() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

}  // namespace pelk::desktop
