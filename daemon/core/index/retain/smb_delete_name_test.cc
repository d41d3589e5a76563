// Which names count as the names SMB renames a file to while deleting it.
#include "daemon/core/index/retain/smb_delete_name.h"

#include <gtest/gtest.h>

#include <string>

namespace pelk::retain {
namespace {

TEST(SmbDeleteName, RecognisesOnlyThePrefixThreeLettersAndHexDigits) {
  struct Case {
    std::string name;
    bool deletion;
  };
  const Case cases[] = {
      {".smbdeleteAAA1f3e", true},
      {".smbdeleteAAA1f3e4.4", true},  // the trailing "4.4" is set aside
      {".smbdeletezZA0", true},        // the shortest: three letters and one digit
      {".smbdelete[_`0", true},        // the letter range is bytes 'A' to 'z'
      {".smbdeleteAAA1f3e.4", false},  // ".4" is not "4.4"
      {".smbdeleteAA", false},         // too short
      {".smbdeleteAAA", false},        // no digits at all
      {".smbdeleteA1A12", false},      // a digit among the letters
      {".smbdeleteAAA4.4", false},     // nothing left once "4.4" is set aside
      {".smbdeleteAAA1g", false},      // g is no hexadecimal digit
      {".smbdeleteAAA1F3E", true},     // upper-case digits count
      {".SMBDELETEAAA1f3e", false},    // the prefix compares by case
      {"x.smbdeleteAAA1f3e", false},   // it must begin the name
      {".smbdeleteAA{1f3e", false},    // '{' lies above 'z'
      {std::string(".smbdeleteAAA1\0", 15), false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_smb_delete_name(c.name), c.deletion) << c.name;
}

}  // namespace
}  // namespace pelk::retain
