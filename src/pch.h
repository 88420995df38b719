#pragma once
// Precompiled header of tarvico_core: the heavy headers that nearly every file includes.
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <QtNetwork>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>
