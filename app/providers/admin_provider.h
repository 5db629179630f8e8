#pragma once
// Providers of the administration feature. For now the administrator's dashboard, which the
// pages that change orders refresh; its screen reads the record's counts.
#include "app_export.h"
#include "state/definitions.h"
#include "utils/json.h"

// The record holds the server's JSON by value, so its users need the complete type.
#include <nlohmann/json.hpp>

class Store;

// The dashboard record as the server sends it (counts of orders awaiting the section-level
// and the division-level approval, among others).
struct APP_EXPORT AdminDashboard {
    Json data;

    bool operator==(const AdminDashboard&) const = default;
};

// GET "/admin/dashboard"; a refusal carries the server's msg or "获取仪表盘失败".
extern APP_EXPORT const QueryDef<AdminDashboard> adminDashboardProvider;

// Start-up registration: reset at every sign-in and sign-out, refreshed by order and parts
// events.
APP_EXPORT void registerAdminFeature(Store& store);
