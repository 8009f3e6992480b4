// The installer's questions shown with its confirmation dialog.
#pragma once

#include "platform/questions.h"

namespace installer {

class DialogQuestions final : public Questions {
public:
    int ask(const std::string &message, unsigned buttons) override;
};

}  // namespace installer
