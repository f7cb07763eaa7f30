#pragma once

namespace platform::report {

class Report;
struct DesignerSettings;

// Plugs the report designer into the report component: from then on Report::design()
// opens the designer window modally on the component's template. The program calls it
// once at start.
void installDesigner();

// What the installed hook runs: the designer on a report, with the designer settings
// (open and save folders, defaults of a new design; may be nullptr).
void runDesigner(Report& report, DesignerSettings* settings);

} // namespace platform::report
