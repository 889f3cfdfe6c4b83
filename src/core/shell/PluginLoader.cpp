/*
 * Finds the popup library, loads it once in the constructor and passes calls on to its exports.
 * Each export is looked up separately and may be null, so every forwarding method tests its own
 * pointer first.
 */
#include "core/shell/PluginLoader.h"
#include "core/platform/GbkCodec.h"
#include "core/platform/Prompts.h"
#include "core/shell/ShellHelpers.h"
#include <QDir>
#include <QLibrary>

TPlugin::TPlugin(quintptr owner, const QString &dir) : FOwnen(owner) {
    const QString where = dir.isEmpty() ? GetAppDir() : dir;
    if (where.isEmpty()) return;
    // An absolute base name: QLibrary adds the system's prefix and suffix and searches nowhere else.
    m_base = QDir(where).absoluteFilePath(QStringLiteral("Pravik"));
    auto *lib = new QLibrary(m_base);
    // Must be set before load() to take effect.
    lib->setLoadHints(QLibrary::PreventUnloadHint);
    if (!lib->load()) {
        // LibHandle stays null here, which isLoaded() reports, and so do all the export pointers.
        delete lib;
        return;
    }
    LibHandle = lib;
    ShowdlgInfo = reinterpret_cast<TShowdlgInfo>(lib->resolve("showdlgInfo"));
    GuideInfo = reinterpret_cast<TGuideInfo>(lib->resolve("GuideInfo"));
    CloseGuide = reinterpret_cast<TCloseGuide>(lib->resolve("CloseGuide"));
    ShowWebUrl = reinterpret_cast<TShowWebUrl>(lib->resolve("ShowWebUrl"));
    HideWebUrl = reinterpret_cast<THideWebUrl>(lib->resolve("HideWebUrl"));
    DelWebUrl = reinterpret_cast<TDelWebUrl>(lib->resolve("DelWebUrl"));
}

// The library stays loaded: toasts it still shows keep running after the loader is gone.
TPlugin::~TPlugin() {
    // Frees only the QLibrary object, and does nothing when loading failed.
    delete LibHandle;
}

void TPlugin::FShowdlgInfo(const QByteArray &sinfo, int itime, bool Center) {
    if (ShowdlgInfo) {
        ShowdlgInfo(sinfo.constData(), Center, FOwnen, itime);
        return;
    }
    // The fallback box takes neither the display time nor the centring, and needs the text
    // converted back from GBK.
    qv::prompts().topMsgBox(qv::fromGbk(sinfo), QStringLiteral("提示"), 1);
}

void TPlugin::FGuideInfo(quintptr OWner, const QByteArray &sinfo) {
    if (GuideInfo) GuideInfo(OWner, sinfo.constData());
}

void TPlugin::FCloseGuide() {
    if (CloseGuide) CloseGuide();
}

void TPlugin::FShowWebUrl(quintptr OWner, const QByteArray &surl) {
    if (ShowWebUrl) ShowWebUrl(OWner, surl.constData());
}

void TPlugin::FHideWebUrl(bool b) {
    if (HideWebUrl) HideWebUrl(b);
}

void TPlugin::FDelWebUrl() {
    if (DelWebUrl) DelWebUrl();
}
