// The questions the installer asks the user, answered by whatever shows them.
#pragma once

#include <string>

namespace installer {

// Buttons as a bit set, and the answers the installer compares against.
enum QuestionButton : unsigned { kYes = 1u << 0, kNo = 1u << 1, kCancel = 1u << 3, kAbort = 1u << 4, kYesToAll = 1u << 9 };
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerAbort = 3;
inline constexpr int kAnswerYesToAll = 10;

class Questions {
public:
    virtual ~Questions() = default;
    // A confirmation with these buttons, Yes the default, Portuguese captions; returns
    // the answer (0 when the question was closed without one). `message` is UTF-8.
    virtual int ask(const std::string &message, unsigned buttons) = 0;
};

}  // namespace installer
