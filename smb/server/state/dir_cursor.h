// DirCursor: where an open's directory enumeration stands between QUERY_DIRECTORY requests.
#pragma once

namespace pelk::smb {

struct DirCursor {};

}  // namespace pelk::smb
