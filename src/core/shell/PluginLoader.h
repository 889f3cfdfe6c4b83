#pragma once
// TPlugin: the loader of the Pravik popup library.
#include "core/shell/PravikApi.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QLibrary;

// Loader of the popup library Pravik (libPravik.so / Pravik.dll), looked for in the executable's directory
// only. Texts go to the library as NUL-terminated GBK bytes. A window handle is the window's WId (a QWidget
// pointer value is accepted by the library as well). Without the library, or without one of its exports,
// FShowdlgInfo falls back to a top-most box (caption "提示", kind 1) through qv::prompts(); the other calls
// then do nothing. The library is never unloaded.
class TPlugin {
  public:
    using TShowdlgInfo = PravikShowdlgInfo *;
    using TGuideInfo = PravikGuideInfo *;
    using TCloseGuide = PravikCloseGuide *;
    using TShowWebUrl = PravikShowWebUrl *;
    using THideWebUrl = PravikHideWebUrl *;
    using TDelWebUrl = PravikDelWebUrl *;

    // owner: the window the popups centre on (the main window). dir: where to look for the library; empty
    // means the executable's directory (GetAppDir).
    explicit TPlugin(quintptr owner, const QString &dir = QString());
    ~TPlugin();
    TPlugin(const TPlugin &) = delete;
    TPlugin &operator=(const TPlugin &) = delete;

    // itime: how long the toast stays, in milliseconds as the callers count them (the library keeps it
    // between a readable minimum and a short maximum).
    void FShowdlgInfo(const QByteArray &sinfo, int itime, bool Center);
    void FGuideInfo(quintptr OWner, const QByteArray &sinfo);
    void FCloseGuide();
    void FShowWebUrl(quintptr OWner, const QByteArray &surl);
    void FHideWebUrl(bool b);
    void FDelWebUrl();

    bool isLoaded() const { return LibHandle != nullptr; }
    quintptr owner() const { return FOwnen; }
    // Where the library was looked for (without the system's prefix and suffix).
    QString libraryBase() const { return m_base; }

  private:
    QLibrary *LibHandle = nullptr;
    quintptr FOwnen = 0;
    QString m_base;
    TShowdlgInfo ShowdlgInfo = nullptr;
    TGuideInfo GuideInfo = nullptr;
    TCloseGuide CloseGuide = nullptr;
    TShowWebUrl ShowWebUrl = nullptr;
    THideWebUrl HideWebUrl = nullptr;
    TDelWebUrl DelWebUrl = nullptr;
};
