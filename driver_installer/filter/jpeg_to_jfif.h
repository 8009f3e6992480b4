// The JPEG pre-filter's work. CUPS's picture filters (imagetoraster, imagetopdf) open a
// JPEG only when an APPn segment (JFIF, EXIF, Adobe, ...) follows its start marker; a
// JPEG written without one (a progressive one from `jpegtran -copy none`, many encoders'
// plain output) is typed image/jpeg by its name and then "could not be opened", so the job
// stopped at the driver with no page. The pre-filter puts a JFIF segment in front of such
// a picture, its data untouched, and stops a file that is no readable JPEG with a message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mtxfilter {

// Why `jpeg` is no picture the print path can decode (not a JPEG, a header libjpeg cannot
// read), or empty.
std::string jpegProblem(const std::vector<std::uint8_t> &jpeg);

// `jpeg` as it is when an APPn segment follows its start marker, else with a JFIF APP0
// segment put there (version 1.01, no resolution: the picture names none, as before).
std::vector<std::uint8_t> withLeadingAppSegment(const std::vector<std::uint8_t> &jpeg);

}  // namespace mtxfilter
