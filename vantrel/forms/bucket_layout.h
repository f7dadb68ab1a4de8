#pragma once
// The S3 form: the cloud configuration chooser, the access key pair, the bucket combo and the
// Browse button, in one grid inside the form's vertical layout.

#include "ui_bucket_layout.h"

namespace vantrel {
using BucketLayout = Ui::S3WidgetBase;
}
