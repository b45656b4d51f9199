// The PDF of zenk-cli export. It needs Qt, which the other commands never load: the Qt
// side lives in exportpdf.cpp and starts only when a PDF is asked for.
#pragma once

#include <string>

namespace zenk::cli {

// Writes the W and K texts as the window prints them. False with `error` set when the
// file could not be written, or when this build has no PDF support.
bool WritePdf(const std::string& path, const std::u16string& w, const std::u16string& k, bool colour,
              std::u16string& error);

}  // namespace zenk::cli
