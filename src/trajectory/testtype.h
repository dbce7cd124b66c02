#pragma once

#include <QMetaType>

// How a path runs through the planner (the planner tester's runs are kinds 1 to 3).
enum TestType : int {
    TestNone = 0,            // normal execution: points go to the queue
    TestTime = 1,            // run-time estimate: no points, only the time grid advances
    TestTimeWithPreview = 2, // as 1, and the path goes to the preview polyline
    TestPlanner = 3,         // planner tester: points into its chart collector, rotation in degrees
};
Q_DECLARE_METATYPE(TestType)
