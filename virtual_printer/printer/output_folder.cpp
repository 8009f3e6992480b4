/*
 * Stores each printed page as three files that share a numbered stem: the transcript, the raw
 * bytes and the picture. The constructor finds the highest number already in the folder and save
 * counts on from there, so a restart does not overwrite earlier pages.
 */
#include "virtual_printer/output_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "model/page.h"
#include "render/png.h"

namespace vp {
namespace {

void writeFile(const std::filesystem::path &path, const void *data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    // A failed open or write leaves the stream in a failed state, and flushing first brings out
    // errors still hidden in the buffer.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

Bytes pagePng(const PrintedPage &page) {
    Bitmap image;
    image.width = page.width;
    image.height = page.height;
    image.dots = page.dots;
    return encodePng(image);
}

OutputFolder::OutputFolder(std::string path) : path_(std::move(path)) {
    std::error_code error;
    std::filesystem::create_directories(path_, error);
    // The error code above is not read; what counts is whether the folder exists now.
    if (!std::filesystem::is_directory(path_)) throw std::runtime_error("cannot create the output folder " + path_);
    // At most nine digits, so the number always fits the int that stoi returns.
    const std::regex name(R"((receipt|label)-(\d{4,9})\.png)");
    for (const auto &entry : std::filesystem::directory_iterator(path_)) {
        std::smatch match;
        std::string file = entry.path().filename().string();
        // Receipts and labels share one counter: after receipt-0007 and label-0012 comes 0013.
        if (std::regex_match(file, match, name)) lastNumber_ = std::max(lastNumber_, std::stoi(match[2].str()));
    }
}

std::string OutputFolder::save(const PrintedPage &page) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "%s-%04d", page.kind == PrintedPage::Kind::Label ? "label" : "receipt", ++lastNumber_);
    const std::filesystem::path base = std::filesystem::path(path_) / stem;
    Bytes png = pagePng(page);
    std::string transcript;
    for (const std::string &line : page.transcript) transcript += line + '\n';
    writeFile(base.string() + ".txt", transcript.data(), transcript.size());
    writeFile(base.string() + ".bin", page.raw.data(), page.raw.size());
    // The picture last: whoever waits for the PNG finds its companions already there.
    const std::string pngPath = base.string() + ".png";
    // Written under a temporary name and then renamed, so a half-written picture never carries the
    // final name.
    writeFile(pngPath + ".part", png.data(), png.size());
    std::filesystem::rename(pngPath + ".part", pngPath);
    return pngPath;
}

}  // namespace vp
