/*
 * Turns a KeyLabelId into its text by plain indexing, so the table must follow the enum's order.
 */
#include "picker/key_labels.h"

namespace picker {
namespace {

constexpr std::string_view kKeyLabels[] = {"F1",    "Space", "Alt-Z", "Alt-B", "Alt-C", "Alt-O",
                                           "Alt-S", "Alt-N", "Alt-E", "Alt-T", "Alt-D"};

}  // namespace

std::string_view KeyLabel(KeyLabelId id) { return kKeyLabels[id]; }

}  // namespace picker
