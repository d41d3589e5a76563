// Project files: what editing applications open in place and cannot merge, so presence reports
// and answers for them only. A project file is an item that is not a folder whose name ends in "."
// and one of a few extensions, compared without regard to ASCII case; only the text after the last
// "." counts.
#pragma once

#include <string_view>

namespace pelk::service::presence {

bool is_project_file(std::string_view name, bool folder);

}  // namespace pelk::service::presence
