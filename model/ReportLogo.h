#pragma once
// The logo image that the download report shows ("qxlogo.gif" beside it),
// from res/qxlogo.gif, built into the program.
#include <string_view>

std::string_view ReportLogoGif();
