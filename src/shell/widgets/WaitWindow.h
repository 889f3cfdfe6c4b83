#pragma once
#include <QRect>

class TCode;

namespace qv {

// The program-wide wait window as the shell uses it: the modal wait step of the service client, and the
// same window shown without modality over the main window while the host probe runs.
namespace WaitWindow {
// Makes the real wait window the wait step of the client.
void install(TCode *code);
void uninstall(TCode *code);
// Shows the wait window without modality, centred over the given frame (truncating halves).
void showOver(const QRect &frame);
void hide();
// Whether it is shown without modality.
bool isShown();
} // namespace WaitWindow

} // namespace qv
