#include "core/shell/PravikApi.h"
#include "PravikPopups.h"

// Every export copies its arguments at once and does its work on the GUI thread, so a caller may free its
// buffers as soon as the call returns and may call from any thread.

void PRAVIK_CALL showdlgInfo(const char *sinfo, bool Center, std::uintptr_t Owner, int itime) {
    const QString text = pravik::fromGbk(sinfo);
    pravik::onGuiThread([=] { pravik::showToast(text, Center, pravik::findWidget(Owner), itime); });
}

void PRAVIK_CALL GuideInfo(std::uintptr_t OWner, const char *sinfo) {
    const QString text = pravik::fromGbk(sinfo);
    pravik::onGuiThread([=] { pravik::showGuide(pravik::findWidget(OWner), text); });
}

void PRAVIK_CALL CloseGuide() {
    pravik::onGuiThread([] { pravik::closeGuide(); });
}

void PRAVIK_CALL ShowWebUrl(std::uintptr_t OWner, const char *surl) {
    const QString url = pravik::fromGbk(surl);
    pravik::onGuiThread([=] { pravik::showWebPanel(pravik::findWidget(OWner), url); });
}

void PRAVIK_CALL HideWebUrl(bool b) {
    pravik::onGuiThread([b] { pravik::hideWebPanel(b); });
}

void PRAVIK_CALL DelWebUrl() {
    pravik::onGuiThread([] { pravik::deleteWebPanel(); });
}
