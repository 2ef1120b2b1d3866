#pragma once

#include "XlsWriter.h"

#include <QString>

#include <array>
#include <memory>

// The request a caller of ShowMessage leaves for the message window, and its answer.
struct MessageRequest
{
    QString title;
    QString text;
    int iconKind = 0;
    int width = 0;  // 0 = automatic
    int height = 0; // 0 = automatic
    int result = 0; // 1 = confirmed
};

// The state every page shares for the life of the process.
struct ProcessState
{
    // Slots 1 to 9 as the result list shows them: class, model, capacity,
    // voltage, case code, ESR, grade, price, productId. Slot 0 is unused.
    std::array<QString, 10> SelectedProduct;
    MessageRequest messageRequest;
    int MessageButtonSet = 0;
    int LastSearchCount = 0;
    QString CaseDrawingPath;
    XlsWriterHandle xlsWriter{nullptr, nullptr}; // made at start-up: XlsWriter::Create
};

// Created by the program's entry before the main window, released at exit.
ProcessState& processState();
void createProcessState();
void releaseProcessState();
