// Included ahead of every source when billing compiles in a unity batch.
// The billing sources open `kestrin::billing` for the rest of their file,
// where its record `Family` meets the provider template `kestrin::Family`:
// a header read after that point would find both. Reading every header the
// sources use first keeps each one parsed as it is in a file of its own.
// A header missing here shows as an ambiguity error in the batch, never as
// a silent change.
#pragma once

#include <stdexcept>
#include <limits>
#include <functional>
#include <cmath>
#include <algorithm>
#include <QUrl>
#include <QPointer>
#include <QJSValue>
#include <QCoreApplication>
#include "billing_decisions.h"
#include "billing_hub_view_model.h"
#include "billing_providers.h"
#include "billing_routes.h"
#include "billing_settings_view_model.h"
#include "core/backend/backend_errors.h"
#include "core/db/entity_cache_service.h"
#include "core/logging.h"
#include "core/router/route_ids.h"
#include "core/sync/reconnect_refresh.h"
#include "data/models/row_reader.h"
#include "data/repositories/billing_calculations.h"
#include "data/repositories/incidents_repository.h"
#include "features/auth/auth_providers.h"
#include "features/auth/signed_in_user.h"
#include "features/classes/class_providers.h"
#include "fee_structure_decisions.h"
#include "fee_templates_view_model.h"
#include "generate_invoices_view_model.h"
#include "invoice_detail_view_model.h"
#include "invoices_view_model.h"
#include "overdue_view_model.h"
#include "support/clock.h"
#include "support/date_format.h"
