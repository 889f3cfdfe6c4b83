#pragma once
// TAddProForm: the entries of the project application window and their rules, without a window.
#include "core/service/Records.h"
#include <QString>

// What the user entered in the project application window, and the checks of each field. The verdicts are
// kept per field as the window's "Tag" (0 valid, 1 invalid); the window mirrors them on its widgets.
struct TAddProForm {
    enum Field { Name, Web, Num, Pric, Cont, Mob, FieldCount };

    QString name;
    QString web;
    int count = 1;
    double price = 0.1;
    int type = 0; // 0 receive SMS, 1 send SMS, 2 both
    QString mob;  // receiving numbers, one per line
    QString cont; // the registration SMS
    QString info;

    // Which type-dependent memos are shown, and the verdicts.
    bool mobVisible = false;
    bool contVisible = true;
    int tags[FieldCount] = {1, 1, 0, 0, 1, 0};

    // Shows the rows of a type: a memo made visible starts invalid, a hidden one stops counting (valid); a
    // memo already shown keeps its verdict.
    void layoutByType(int index);
    // The check run when the user leaves a field: the tip to show (empty when the field is valid); the
    // verdict is recorded.
    QString check(Field f);
    bool anyInvalid() const;

    // The request: texts as typed; receiving numbers only for the types that send, the price as decimal text.
    TAddProParam param() const;

    static QString tipFor(Field f);
    static bool priceValid(double price);
    static QString costText(double price); // cents, no grouping: 0.1 -> "0.1", 0.35 -> "0.35"
};
