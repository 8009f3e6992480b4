/*
 * Writes messages, report lines and answered questions to a stream through print, which ends each
 * text with one line end and flushes it.
 */
#include "console_view.h"

namespace installer {

namespace {

void print(std::FILE *out, std::string text) {
    // Erasing the CR leaves at on the LF: "a\r\nb" becomes "a\nb".
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::fprintf(out, "%s\n", text.c_str());
    std::fflush(out);
}

}  // namespace

void ConsoleView::showMessage(const std::string &text) { print(out_, text); }

void ConsoleView::showReport(const std::vector<std::string> &lines) {
    for (const std::string &line : lines) print(out_, line);
}

int DefaultAnswers::ask(const std::string &message, unsigned) {
    print(out_, message + " Sim");
    return kAnswerYes;
}

}  // namespace installer
