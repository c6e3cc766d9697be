#pragma once

#include <string>

namespace qo::formmodel {

bool FileExists(const std::string& path);
// Both files exist and were last written at the same time.
bool SameFileTime(const std::string& a, const std::string& b);
// Copies over `to` and gives the copy the source's modification time; false when it failed.
bool CopyKeepingTime(const std::string& from, const std::string& to);
// A stylesheet given by path: copied into the buffer path unless a copy with another time is there.
void TakeGivenFile(const std::string& given, const std::string& buffered);
// The text of the stylesheet built in under the file's resource name; empty when there is none.
std::string StylesheetResource(const std::string& fileName);
bool StylesheetResourceExists(const std::string& fileName);

}  // namespace qo::formmodel
