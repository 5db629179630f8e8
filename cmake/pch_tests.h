// The tests' precompiled header: the shared one plus the test framework every test includes.
#pragma once
#ifdef __cplusplus
#include "pch.h"
#include <QApplication>
#include <QSignalSpy>
#include <QtTest>
#endif
