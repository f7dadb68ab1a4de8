#pragma once
// The ad-hoc graph window: graph kind and axis columns of one layer, the extra drawing
// properties behind an arrow button, the list of layers and OK and Cancel.

#include "ui_chart_layout.h"

using ChartLayout = Ui::ChartLayout;
