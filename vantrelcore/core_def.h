#pragma once
// Core definitions shared by the whole engine: the debug flag, file types and the
// outcome of an operation (OPResult). Safe to use from any thread.

#include <QDir>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <optional>
#include <stdexcept>

namespace vantrelcore {

// Engine-wide constants and the runtime debug flag.
struct CoreDef {
    // When set, failures of cosmetic operations are logged instead of passing silently.
    static inline std::atomic<bool> DEBUG{false};
    // Extension of the application's own worksheet files.
    static inline const QString APP_FILE_TYPE = QStringLiteral(".vtl");
    // Folder of the auto-save copies of worksheets that have no file yet.
    static inline const QString AUTOSAVE_PATH = QDir::homePath() + QStringLiteral("/.vantrel/autosave");
    // Folder of the engine's temporary files.
    static inline const QString TEMP_FOLDER = QDir::tempPath() + QStringLiteral("/vantrel");
    // The most data rows one spreadsheet sheet holds (the header row comes on top).
    static constexpr qint64 MAX_EXCEL_ROWS = 1048575;
    // Sampling used when nothing else was chosen: the technique's text (as the sampling
    // panels show it) and the number of rows read into the application and on the node.
    static inline const QString SAMPLING_METHOD_DEFAULT = QStringLiteral("Top");
    static constexpr qint64 SAMPLING_SIZE_DEFAULT = 10000;
    // The folder of the local test node (the node that runs on this computer): its files,
    // its token and its uploads.
    static inline const QString NODE_HOME_LOCAL = QDir::homePath() + QStringLiteral("/.vantrel/node");
    // Where local files are uploaded for a worksheet on a cloud node.
    static inline const QString UPLOAD_FOLDER_IN_NODE = QStringLiteral("/home/ubuntu/vantrel/uploads/");
    // Where local files are uploaded on the local test node, inside its home.
    static inline const QString UPLOAD_FOLDER_IN_LOCAL_NODE = NODE_HOME_LOCAL + QStringLiteral("/uploads");
    // Home folder of a cloud node's user; a local test node keeps its files in NODE_HOME_LOCAL.
    static inline const QString NODE_HOME_PATH = QStringLiteral("/home/ubuntu");
    // The engine's working folder on this computer (downloaded models go below it).
    static inline const QString WORKING_DIR = QDir::homePath() + QStringLiteral("/.vantrel");

    // ---- Cloud nodes.
    // A ready node at or below these free percentages (disk, memory) is warned about.
    static constexpr double LOW_DISK_WARNING_LEVEL_PERCENTAGE = 10.0;
    static constexpr double LOW_MEMORY_WARNING_LEVEL_PERCENTAGE = 10.0;
    // How long the readiness wait first sleeps after a node was started or rebooted.
    static constexpr int STARTING_NODE_INITIAL_SLEEP_SEC = 30;

    // ---- Models built on a node.
    // The algorithms a build chooses from, as "<short name> - <estimator>"; the short name (the
    // text before " -") is what a build's limit_to_models lists.
    static inline const QStringList MODEL_CLASSIFICATION_ALGO_LIST = {
        QStringLiteral("lr - LogisticRegression"),       QStringLiteral("dt - DecisionTreeClassifier"),
        QStringLiteral("rf - RandomForestClassifier"),   QStringLiteral("et - ExtraTreesClassifier"),
        QStringLiteral("gbc - GradientBoostingClassifier"), QStringLiteral("ada - AdaBoostClassifier"),
        QStringLiteral("knn - KNeighborsClassifier"),    QStringLiteral("nb - GaussianNB"),
        QStringLiteral("ridge - RidgeClassifier"),       QStringLiteral("svm - LinearSVC"),
    };
    static inline const QStringList MODEL_REGRESSION_ALGO_LIST = {
        QStringLiteral("lr - LinearRegression"),         QStringLiteral("dt - DecisionTreeRegressor"),
        QStringLiteral("rf - RandomForestRegressor"),    QStringLiteral("et - ExtraTreesRegressor"),
        QStringLiteral("gbr - GradientBoostingRegressor"), QStringLiteral("ada - AdaBoostRegressor"),
        QStringLiteral("knn - KNeighborsRegressor"),     QStringLiteral("ridge - Ridge"),
        QStringLiteral("lasso - Lasso"),                 QStringLiteral("en - ElasticNet"),
    };
    // The short name of an entry of the lists above ("dt" of "dt - DecisionTreeClassifier").
    static QString model_algo_short_name(const QString &entry);
    // The build states a node reports.
    static inline const QString MODEL_STATE_STARTED = QStringLiteral("STARTED");
    static inline const QString MODEL_STATE_RUNNING = QStringLiteral("RUNNING");
    static inline const QString MODEL_STATE_COMPLETED = QStringLiteral("COMPLETED");
    // Inside a node's home: the model store (MODELS_DIR/<short name>/<version>) and the
    // registry of registered models and experiment runs.
    static inline const QString MODELS_DIR = QStringLiteral("models");
    static inline const QString MODEL_EXPERIMENT_DIR = QStringLiteral("mlflow");
    // Inside a model's folder: the build log, the configuration file and the Excel model.
    static inline const QString MODEL_LOG_FILE = QStringLiteral("build.log");
    // The notebook the node writes beside a model's build log.
    static inline const QString MODEL_NOTEBOOK_NAME = QStringLiteral("model.ipynb");
    static inline const QString MODEL_CONF_FILE_NAME = QStringLiteral("model.conf");
    static inline const QString XL_MODEL_FILE_NAME = QStringLiteral("excel_model.xlsx");
    // The environment variable that sets the debug flag at start ("1", "true" or "yes").
    static inline const char *const DEBUG_ENV_VAR = "VANTREL_DEBUG";
    // Sets DEBUG from DEBUG_ENV_VAR when the variable is present; returns the flag.
    static bool read_debug_flag_from_env();
};

// Base of the engine's own errors.
class VTLError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit VTLError(const QString &msg) : std::runtime_error(msg.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// An error the user can put right: a file or a value they chose cannot be used. The message
// says why in words meant for them, so it is shown as it stands.
class VTLUserError : public VTLError {
public:
    using VTLError::VTLError;
};

// Error codes an operation result may carry.
enum class OPResultErrorCode {
    NONE = 0,
    UNKNOWN = 1,
    ACCESS_DENIED = 2,
    NOT_FOUND = 3,
    CANCELLED = 4,
    INVALID_INPUT = 5,
    // The connection to a node's worker failed: lost, timed out or answered with a malformed reply.
    CONNECTION = 6,
    // The failure is the user's: a file or a value they chose cannot be used (VTLUserError);
    // the message says why.
    USER_ERROR = 7,
};

// The information of the exception being handled, as text.
class Err {
public:
    // Type name, ": " and message of the exception currently being handled, followed by
    // its nested exceptions; empty when no exception is being handled.
    static QString get_err_traceback();
    // The same for a given exception.
    static QString describe(const std::exception_ptr &error);
    // Only the message of the exception currently being handled.
    static QString get_err_msg();
    // The readable name of an exception's dynamic type.
    static QString type_name(const std::exception &error);
    // "type name: message" of one exception, without its nested ones.
    static QString headline(const std::exception &error);
};

// Every member has a default initialiser, so designated initialisers may name any subset.
struct OPResultArgs {
    std::optional<bool> success{};
    // The outcome named the other way round: error=true is a failure, error=false a success.
    // Ignored when success is given.
    std::optional<bool> error{};
    QString msg{};
    QString details{};
    QString status{};  // "success", "error" or empty
    bool exc_info = false;
    OPResultErrorCode error_code = OPResultErrorCode::NONE;
};

// The outcome of an operation: success or error, a message, details and a status that
// stays "unknown" until the outcome is known.
class OPResult {
public:
    static inline const QString STATUS_UNKNOWN = QStringLiteral("unknown");
    static inline const QString STATUS_SUCCESS = QStringLiteral("success");
    static inline const QString STATUS_ERROR = QStringLiteral("error");

    // An outcome still open.
    OPResult() = default;
    // success=true with msg: a success; msg with exc_info=true (inside a catch block): a
    // failure whose details carry the exception; msg, details and status "error"/"success".
    explicit OPResult(const OPResultArgs &args);

    static OPResult ok(const QString &msg = {}, const QString &details = {});
    static OPResult fail(const QString &msg, const QString &details = {},
                         OPResultErrorCode code = OPResultErrorCode::UNKNOWN);
    // A failure built inside a catch block, carrying the exception being handled.
    static OPResult from_current_exception(const QString &msg);
    // The result a node worker reported in its JSON text form: missing keys read as their
    // defaults; a text that is no JSON object reads as a failure whose details hold the text.
    static OPResult from_json(const QString &text);

    bool success = false;
    bool error = false;
    QString msg;
    QString details;
    QStringList msgs;
    QString status = STATUS_UNKNOWN;
    OPResultErrorCode error_code = OPResultErrorCode::NONE;

    bool is_unknown() const { return status == STATUS_UNKNOWN; }
    void set_success(const QString &message = {});
    void set_error(const QString &message, const QString &details_text = {});
    // The message followed by the details, as one text.
    QString full_text() const;
};

}  // namespace vantrelcore
