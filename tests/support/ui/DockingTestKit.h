#pragma once
// What the docking window tests share: a scripted service with docking lists, recorded prompts, and a way to
// act on the modal edit dialog while it is up.
#include "RecordingPrompts.h"
#include "ScriptedServer.h"
#include "core/projects/DockingList.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "ui/projects/DockingEditDialog.h"
#include "ui/projects/DockingListPage.h"
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace dockingtest {

inline const QByteArray kGetAdjPros = "/webservice.asmx/GetAdjPros";
inline const QByteArray kGetMyAdj = "/webservice.asmx/GetMyAdj";
inline const QByteArray kAddMyPj = "/webservice.asmx/Add_AdjPro";
inline const QByteArray kEdit = "/webservice.asmx/EditAdjPro";
inline const QByteArray kDelete = "/webservice.asmx/DelAdjRecord";
inline const QByteArray kJoin = "/webservice.asmx/AddPubAdj";
inline const QByteArray kExit = "/webservice.asmx/DelMyAdj";

inline QJsonObject adj(const QString &id, const QString &pid, const QString &isAdd = "0",
                       const QString &upub = "1", const QString &kpub = "0") {
    return {{"AdjID", id},
            {"PID", pid},
            {"PName", QStringLiteral("项目") + pid},
            {"UName", "dealer001"},
            {"Cost", "0.5"},
            {"KPrice", "0.2"},
            {"Ukey", "U" + id},
            {"KKey", "K" + id},
            {"UPub", upub},
            {"KPub", kpub},
            {"Info", QStringLiteral("说明") + id},
            {"isAdd", isAdd}};
}

inline qvtest::ScriptedResponse listReply(int total, const QJsonArray &data) {
    return qvtest::ScriptedResponse::d(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"total", total}, {"data", data}}).toJson(QJsonDocument::Compact)));
}

// The body of a list kind's page request.
inline QString adjListParamBody(int kind, int page) {
    return qv::docking::adjListParam(kind, page).toJson();
}

// A scripted service behind the program-wide client, and recorded prompts.
struct Env {
    qvtest::ScriptedServer server;
    RecordingPrompts prompts;
    std::unique_ptr<TCode> code = std::make_unique<TCode>();

    Env() {
        server.listen();
        code->setmHost(server.baseUrl());
        qv::app().code = code.get();
    }
    ~Env() { qv::app().code = nullptr; }

    QList<qvtest::RecordedRequest> sent(const QByteArray &path) const { return server.requestsTo(path); }
    QString lastBody(const QByteArray &path) const {
        const auto r = server.requestsTo(path);
        return r.isEmpty() ? QString() : r.last().bodyText();
    }
};

// The row of a list carrying that docking id, or null.
inline QTreeWidgetItem *rowOfId(const QTreeWidget *t, int id) {
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        if (TFmPubList::adjIdOf(t->topLevelItem(i)) == id) return t->topLevelItem(i);
    return nullptr;
}

// Runs `act` on the edit dialog once it is up as the modal window (polled, so it also works for an exec()
// that starts later in the same call). Gives up after about ten seconds.
inline void whenEditDialogUp(std::function<void(TfmEditAdj *)> act) {
    auto *poll = new QTimer(qApp);
    poll->setInterval(5);
    auto tries = std::make_shared<int>(2000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, tries] {
        TfmEditAdj *d = TfmEditAdj::existing();
        if (--*tries < 0) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        if (!d || QApplication::activeModalWidget() != d) return;
        poll->stop();
        poll->deleteLater();
        act(d);
    });
    poll->start();
}

} // namespace dockingtest
