// SPDX-License-Identifier: MIT
#include "core/check.h"

#include "core/files.h"

namespace quillmark::core {

CheckFailure sameFileFailure(const std::string& output, const std::string& title)
{
    // The CR puts the output path on a line of its own under the sentence, and the subject is left
    // empty because the text already names the file.
    return { "The output file is the same file as one of the input files:\r" + output, kExclamation, title };
}

std::optional<CheckFailure> checkInputsExist(const std::vector<std::string>& inputs,
    const std::function<bool(const std::string&)>& lookup, const std::string& title)
{
    // Inputs are tried in order, so when two are missing only the first is named, and an empty
    // list gives no failure.
    for (const auto& input : inputs) {
        if (!lookup(input))
            return CheckFailure { "Invalid path or file name for: \r" + input, kExclamation, title };
    }
    return std::nullopt;
}

std::optional<CheckFailure> checkOutputNotInput(
    const std::string& output, const std::vector<std::string>& inputs, const std::string& title)
{
    // The refusal is built by sameFileFailure, so its text is made in one place.
    if (inputSameAsOutput(output, inputs))
        return sameFileFailure(output, title);
    return std::nullopt;
}

} // namespace quillmark::core
