#pragma once
// Everything of the connection and engine configurations in one include.
#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/conn/vtl_conn.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/sampling/number_util.h"
#include "vantrelcore/sampling/sampling_settings.h"
#include "vantrelcore/sampling/vtl_eng.h"
