# The model program of vantrel-node: builds, scores with and exports scikit-learn models.
# Started by the node as "model_build.py <build|predict|excel> <folder>", where <folder> is a
# private folder of the node; everything it needs arrives as JSON on the standard input, never as
# code (a prediction's JSON is followed by its columns in binary, and its answer comes back in
# binary on the standard output; the node's NodeModelFrames describes the form). It runs in the
# model's folder (its working directory, opened by the node), whose files a client of the node can
# also change: they are opened by name in it, never through a link planted at that name, and
# written as a new file that replaces the name. Runs in its own process group, which the node ends
# with the worker that started it.
# "predict" answers one prediction after another, each as two blocks (a u64 byte count and the
# bytes: the answer's JSON, then the predictions' frame, empty on an error), until its standard
# input ends. Started ahead of its requests as "model_build.py predict <folder> <seconds> <bytes>",
# it loads its libraries first, keeps the last model it loaded (with the hash it was checked
# against) and the memory of its last prediction (up to <bytes> in all), and ends when neither a
# request nor a model to load ahead comes within <seconds> of the last. While it waits, the node
# may tell it of the model the next prediction likely uses, in <folder>/preload.json: it loads
# that model and uses it once on made-up rows (how that went is in <folder>/preloaded.json).
import contextlib
import datetime
import hashlib
import json
import math
import os
import pickle
import stat
import struct
import sys
import traceback
import warnings

import numpy as np
import pandas as pd

CLASSIFIERS = {
    "lr": ("sklearn.linear_model", "LogisticRegression", {"max_iter": 1000}),
    "dt": ("sklearn.tree", "DecisionTreeClassifier", {"random_state": 0}),
    "rf": ("sklearn.ensemble", "RandomForestClassifier", {"n_estimators": 50, "random_state": 0, "n_jobs": 1}),
    "et": ("sklearn.ensemble", "ExtraTreesClassifier", {"n_estimators": 50, "random_state": 0, "n_jobs": 1}),
    "gbc": ("sklearn.ensemble", "GradientBoostingClassifier", {"random_state": 0}),
    "ada": ("sklearn.ensemble", "AdaBoostClassifier", {"random_state": 0}),
    "knn": ("sklearn.neighbors", "KNeighborsClassifier", {}),
    "nb": ("sklearn.naive_bayes", "GaussianNB", {}),
    "ridge": ("sklearn.linear_model", "RidgeClassifier", {}),
    "svm": ("sklearn.svm", "LinearSVC", {"max_iter": 5000, "random_state": 0}),
}
REGRESSORS = {
    "lr": ("sklearn.linear_model", "LinearRegression", {}),
    "dt": ("sklearn.tree", "DecisionTreeRegressor", {"random_state": 0}),
    "rf": ("sklearn.ensemble", "RandomForestRegressor", {"n_estimators": 50, "random_state": 0, "n_jobs": 1}),
    "et": ("sklearn.ensemble", "ExtraTreesRegressor", {"n_estimators": 50, "random_state": 0, "n_jobs": 1}),
    "gbr": ("sklearn.ensemble", "GradientBoostingRegressor", {"random_state": 0}),
    "ada": ("sklearn.ensemble", "AdaBoostRegressor", {"random_state": 0}),
    "knn": ("sklearn.neighbors", "KNeighborsRegressor", {}),
    "ridge": ("sklearn.linear_model", "Ridge", {}),
    "lasso": ("sklearn.linear_model", "Lasso", {}),
    "en": ("sklearn.linear_model", "ElasticNet", {}),
}
# Estimators that weigh features by their size: their numeric features are standardized first.
SCALED = {"CLASSIFICATION": {"lr", "knn", "svm", "ridge"}, "REGRESSION": {"knn", "ridge", "lasso", "en"}}
# Sensitive columns show at most this many of their values.
MAX_FAIRNESS_VALUES = 20
# The texts pandas' CSV reader takes for a missing value, and for a boolean.
try:
    from pandas._libs.parsers import STR_NA_VALUES as NA_TEXTS
except ImportError:  # pragma: no cover - older pandas
    NA_TEXTS = {"", "#N/A", "#N/A N/A", "#NA", "-1.#IND", "-1.#QNAN", "-NaN", "-nan", "1.#IND", "1.#QNAN", "<NA>", "N/A",
                "NA", "NULL", "NaN", "n/a", "nan", "null"}
BOOL_TEXTS = {"True": True, "TRUE": True, "true": True, "False": False, "FALSE": False, "false": False}


def now():
    return datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S")


def open_own(path, mode, dir_fd=None):
    # "r"/"rb" read, "a" appends, "w"/"wb" makes a new file; a link at the name is refused.
    flags = os.O_NOFOLLOW | os.O_CLOEXEC
    if mode.startswith("r"):
        flags |= os.O_RDONLY
    elif mode.startswith("a"):
        flags |= os.O_WRONLY | os.O_APPEND | os.O_CREAT
    else:
        flags |= os.O_WRONLY | os.O_CREAT | os.O_EXCL
    fd = os.open(path, flags, 0o600, dir_fd=dir_fd)
    try:
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            raise PermissionError("%s is not a plain file" % path)
        if "b" in mode:
            return os.fdopen(fd, mode)
        return os.fdopen(fd, mode, encoding="utf-8")
    except BaseException:
        os.close(fd)
        raise


def replace_own(path, write, binary=False, dir_fd=None):
    # Written beside its name, then put in its place: a link at the name is replaced, not followed.
    part = path + ".part"
    try:
        os.unlink(part, dir_fd=dir_fd)
    except FileNotFoundError:
        pass
    with open_own(part, "wb" if binary else "w", dir_fd) as f:
        write(f)
    os.replace(part, path, src_dir_fd=dir_fd, dst_dir_fd=dir_fd)


def write_json(path, value):
    replace_own(path, lambda f: json.dump(value, f))


def estimator(table, short):
    module, name, params = table[short]
    mod = __import__(module, fromlist=[name])
    return getattr(mod, name)(**params)


def is_numeric(series):
    return pd.api.types.is_numeric_dtype(series) and not pd.api.types.is_bool_dtype(series)


def prepared(column, feature_type):
    # The same conversion at build and at prediction: numbers as floats, the rest as text.
    if feature_type == "number":
        return pd.to_numeric(column, errors="coerce").astype("float64")
    return column.astype("object").where(column.notna(), "").astype(str)


def prepare(frame, features, feature_types):
    out = pd.DataFrame(index=frame.index)
    for name in features:
        column = frame[name] if name in frame.columns else pd.Series([None] * len(frame), index=frame.index)
        out[name] = prepared(column, feature_types[name])
    return out


def make_pipeline(features, feature_types, model, scale=False):
    from sklearn.compose import ColumnTransformer
    from sklearn.impute import SimpleImputer
    from sklearn.pipeline import Pipeline
    from sklearn.preprocessing import OneHotEncoder, StandardScaler

    numbers = [f for f in features if feature_types[f] == "number"]
    texts = [f for f in features if feature_types[f] != "number"]
    parts = []
    if numbers:
        impute = SimpleImputer(strategy="median")
        parts.append(("numbers", Pipeline([("impute", impute), ("scale", StandardScaler())]) if scale else impute, numbers))
    if texts:
        parts.append(("texts", OneHotEncoder(handle_unknown="ignore", max_categories=50, sparse_output=False), texts))
    return Pipeline([("prepare", ColumnTransformer(parts)), ("model", model)])


def score_of(problem, y_true, y_pred):
    from sklearn.metrics import accuracy_score, mean_absolute_error

    if problem == "CLASSIFICATION":
        return float(accuracy_score(y_true, y_pred))
    return float(mean_absolute_error(y_true, y_pred))


def better(problem, a, b):
    return b is None or (a > b if problem == "CLASSIFICATION" else a < b)


class Build:
    def __init__(self, folder, request):
        self.folder = folder
        self.request = request
        self.config = request["config"]
        # The working directory.
        self.model_dir = "."
        self.status = {"state": "RUNNING", "percent_complete": 0, "summary": "", "errors": "", "excel_errors": "",
                       "score": None, "excel_score": None}
        self.log_file = open_own(os.path.join(self.model_dir, request["log_file"]), "a")

    def log(self, text):
        self.log_file.write(text + "\n")
        self.log_file.flush()

    @contextlib.contextmanager
    def logged_warnings(self, who):
        # What scikit-learn warns of (an estimator that did not converge, ...) goes to the log,
        # each text once.
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            try:
                yield
            finally:
                seen = set()
                for warning in caught:
                    text = "%s: %s" % (warning.category.__name__, " ".join(str(warning.message).split()))
                    if text not in seen:
                        seen.add(text)
                        self.log("%s warned: %s" % (who, text))

    def stage(self, percent, text):
        line = now() + " - " + text
        self.log(line)
        summary = self.status["summary"]
        self.status["summary"] = summary + ("\n" if summary else "") + line
        self.status["percent_complete"] = percent
        self.save()

    def save(self):
        write_json(os.path.join(self.model_dir, "status.json"), self.status)

    def run(self):
        try:
            self.build()
        except Exception as error:
            self.log(traceback.format_exc())
            self.status["errors"] = "%s: %s" % (type(error).__name__, error)
        # What the node keeps where no client reaches: the hash of the model it will unpickle.
        if not self.status["errors"] and "meta" in self.status:
            write_json(os.path.join(self.folder, "result.json"), {"sha256": self.status["meta"]["sha256"]})
        self.status["state"] = "COMPLETED"
        self.status["percent_complete"] = 100
        line = now() + " - " + ("Model build failed" if self.status["errors"] else "Model build completed")
        self.log(line)
        self.status["summary"] += "\n" + line
        self.save()

    def build(self):
        config = self.config
        problem = config["problem_type"]
        target = config["target"]
        self.stage(5, "Reading %d sampled rows" % self.request["rows"])
        frame = pd.read_csv(os.path.join(self.folder, "data.csv"), low_memory=False)
        os.remove(os.path.join(self.folder, "data.csv"))  # the node's private copy
        frame = frame[frame[target].notna()]
        if len(frame) < 10:
            raise ValueError("Only %d rows have a value in the target column %s; at least 10 are needed" % (len(frame), target))
        # Predictions an earlier step added to the worksheet are no features of a new model.
        leave_out = set(self.request.get("leave_out") or []) - {target}
        left_out = [c for c in frame.columns if c in leave_out]
        if left_out:
            self.log("Leaving out the prediction columns " + ", ".join(left_out))
        features = [c for c in frame.columns if c != target and c not in leave_out]
        if not features:
            raise ValueError("The data has no column besides the target")
        feature_types = {f: ("number" if is_numeric(frame[f]) else "text") for f in features}
        x = prepare(frame, features, feature_types)
        y = frame[target]
        if problem == "CLASSIFICATION":
            y = y.astype(str) if not pd.api.types.is_integer_dtype(y) and not pd.api.types.is_bool_dtype(y) else y
            if y.nunique() < 2:
                raise ValueError("The target column %s holds a single value; there is nothing to classify" % target)
        else:
            y = pd.to_numeric(y, errors="coerce")
            keep = y.notna()
            x, y = x[keep], y[keep]
            if len(y) < 10:
                raise ValueError("The target column %s holds fewer than 10 numbers" % target)

        from sklearn.model_selection import train_test_split

        stratify = None
        if problem == "CLASSIFICATION" and y.value_counts().min() >= 2:
            stratify = y
        x_train, x_test, y_train, y_test = train_test_split(x, y, test_size=0.2, random_state=0, stratify=stratify)
        self.stage(10, "Training on %d rows, testing on %d rows, %d features" % (len(x_train), len(x_test), len(features)))

        table = CLASSIFIERS if problem == "CLASSIFICATION" else REGRESSORS
        algos = self.request["algorithms"]
        best, best_score, best_name = None, None, ""
        for i, short in enumerate(algos):
            try:
                with self.logged_warnings("%s (%s)" % (short, table[short][1])):
                    pipeline = make_pipeline(features, feature_types, estimator(table, short), short in SCALED[problem])
                    pipeline.fit(x_train, y_train)
                    score = score_of(problem, y_test, pipeline.predict(x_test))
            except Exception as error:
                self.log("%s: %s failed: %s" % (short, table[short][1], error))
                continue
            self.stage(10 + int(70 * (i + 1) / len(algos)),
                       "%s (%s): %s %.4f" % (short, table[short][1], "accuracy" if problem == "CLASSIFICATION" else "MAE", score))
            if better(problem, score, best_score):
                best, best_score, best_name = pipeline, score, short
        if best is None:
            raise ValueError("No algorithm could be trained on this data")
        self.status["best_algorithm"] = best_name
        self.status["score"] = best_score

        if config.get("explain"):
            from sklearn.inspection import permutation_importance

            self.stage(85, "Computing permutation importances")
            with self.logged_warnings("Permutation importances"):
                result = permutation_importance(best, x_test, y_test, n_repeats=3, random_state=0)
            self.status["feature_importances"] = {f: float(v) for f, v in zip(features, result.importances_mean)}

        sensitive = [s.strip() for s in (config.get("sensitive_features") or "").split(",") if s.strip()]
        if sensitive:
            self.stage(88, "Scoring per value of " + ", ".join(sensitive))
            predicted = pd.Series(best.predict(x_test), index=x_test.index)
            scores = {}
            for column in sensitive:
                values = frame.loc[x_test.index, column].astype(str)
                per_value = {}
                for value in values.value_counts().index[:MAX_FAIRNESS_VALUES]:
                    rows = values == value
                    per_value[str(value)] = {"score": score_of(problem, y_test[rows], predicted[rows]), "rows": int(rows.sum())}
                scores[column] = per_value
            self.status["fairness_scores"] = scores

        self.stage(90, "Saving the %s model" % best_name)
        payload = pickle.dumps(best, protocol=pickle.HIGHEST_PROTOCOL)
        replace_own(os.path.join(self.model_dir, "model.pkl"), lambda f: f.write(payload), binary=True)
        target_type = "number" if is_numeric(frame[target]) else "text"
        inputs = json.dumps([{"name": f, "type": "double" if feature_types[f] == "number" else "string"} for f in features])
        outputs = json.dumps([{"name": target, "type": "double" if target_type == "number" else "string"}])
        self.status["model_signature_json"] = json.dumps({"inputs": inputs, "outputs": outputs})
        self.status["meta"] = {"sha256": hashlib.sha256(payload).hexdigest(), "features": features,
                               "feature_types": feature_types, "target": target, "problem_type": problem}
        holdout = pd.concat([x_test, y_test], axis=1)
        replace_own(os.path.join(self.model_dir, "holdout.csv"), lambda f: holdout.to_csv(f, index=False))
        write_notebook(os.path.join(self.model_dir, self.request["notebook_file_name"]), self.config.get("model_name", ""),
                       features, target)

        if config.get("build_for_excel"):
            self.stage(95, "Building the Excel model")
            try:
                with self.logged_warnings("Excel model"):
                    self.excel_model(problem, features, feature_types, x_train, y_train, x_test, y_test)
            except Exception as error:
                self.log(traceback.format_exc())
                self.status["excel_errors"] = "%s: %s" % (type(error).__name__, error)

    def excel_model(self, problem, features, feature_types, x_train, y_train, x_test, y_test):
        numbers = [f for f in features if feature_types[f] == "number"]
        if not numbers:
            raise ValueError("The Excel model needs at least one numeric feature")
        medians = {f: (float(x_train[f].median()) if x_train[f].notna().any() else 0.0) for f in numbers}
        xn_train = x_train[numbers].fillna(medians)
        if problem == "CLASSIFICATION":
            from sklearn.linear_model import LogisticRegression

            classes = sorted(y_train.unique().tolist(), key=str)
            if len(classes) != 2:
                raise ValueError("The Excel model predicts two classes; the target has %d" % len(classes))
            model = LogisticRegression(max_iter=1000).fit(xn_train, y_train)
            classes = [c.item() if hasattr(c, "item") else c for c in model.classes_]
            coef, intercept = model.coef_[0].tolist(), float(model.intercept_[0])
        else:
            from sklearn.linear_model import LinearRegression

            model = LinearRegression().fit(xn_train, y_train)
            classes = []
            coef, intercept = model.coef_.tolist(), float(model.intercept_)
        spec = {"problem_type": problem, "features": numbers, "medians": medians, "coef": coef,
                "intercept": intercept, "classes": classes, "target": y_train.name}
        write_json(os.path.join(self.model_dir, "excel_model.json"), spec)
        self.status["excel_score"] = score_of(problem, y_test, excel_predict(spec, x_test))
        rows = int(self.config.get("excel_rows_to_export") or 100)
        write_workbook(spec, x_test, y_test, rows, os.path.join(self.model_dir, self.request["xl_file_name"]))
        self.log("Excel model: %d rows, score %.4f" % (min(rows, len(x_test)), self.status["excel_score"]))


def excel_predict(spec, x):
    z = np.full(len(x), spec["intercept"])
    for f, c in zip(spec["features"], spec["coef"]):
        z = z + c * pd.to_numeric(x[f], errors="coerce").fillna(spec["medians"][f]).to_numpy(dtype="float64")
    if spec["problem_type"] == "CLASSIFICATION":
        p = 1.0 / (1.0 + np.exp(-z))
        return np.where(p >= 0.5, spec["classes"][1], spec["classes"][0])
    return z


def cell_value(value):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return None
    return value.item() if hasattr(value, "item") else value


def write_notebook(path, model_name, features, target):
    """A notebook beside the model that loads it and scores the held-out rows."""
    def cell(kind, text):
        body = {"cell_type": kind, "metadata": {}, "source": text.splitlines(True)}
        if kind == "code":
            body.update({"execution_count": None, "outputs": []})
        return body
    cells = [
        cell("markdown", "# " + model_name + "\n\nThe model predicts `" + target + "` from " + str(len(features)) + " columns."),
        cell("code", "import pickle\nimport pandas as pd\n\nwith open('model.pkl', 'rb') as f:\n    model = pickle.load(f)\n"
                     "holdout = pd.read_csv('holdout.csv')\nfeatures = " + json.dumps(features) + "\n"
                     "target = " + json.dumps(target) + "\n"),
        cell("code", "predicted = model.predict(holdout[features])\n"
                     "pd.DataFrame({'actual': holdout[target], 'predicted': predicted}).head(20)\n"),
    ]
    notebook = {"cells": cells, "metadata": {"kernelspec": {"display_name": "Python 3", "language": "python", "name": "python3"}},
                "nbformat": 4, "nbformat_minor": 5}
    write_json(path, notebook)


def excel_text(value):
    # A text inside one of our formulas: quotes doubled, as Excel reads them.
    return '"' + str(value).replace('"', '""') + '"'


def append_values(sheet, values, formula=None):
    # Names and data stay values: openpyxl would take a text starting with "=" for a formula.
    # Only `formula`, our own, goes after them as one.
    sheet.append(values)
    row = sheet.max_row
    for column, value in enumerate(values, start=1):
        if isinstance(value, str):
            cell = sheet.cell(row=row, column=column)
            cell.data_type = "s"
            cell.quotePrefix = value.startswith(("=", "+", "-", "@"))
    if formula is not None:
        sheet.cell(row=row, column=len(values) + 1, value=formula)


def write_workbook(spec, x, y, rows, path, dir_fd=None):
    # The model as formulas over its coefficients: change a value and the prediction follows.
    from openpyxl import Workbook
    from openpyxl.utils import get_column_letter

    book = Workbook()
    data = book.active
    data.title = "data"
    model = book.create_sheet("model")
    append_values(model, ["name", "coefficient", "fill value"])
    append_values(model, ["(intercept)", spec["intercept"], None])
    for f, c in zip(spec["features"], spec["coef"]):
        append_values(model, [str(f), c, spec["medians"][f]])
    features = spec["features"]
    append_values(data, [str(f) for f in features] + [str(spec["target"]), "prediction"])
    terms = []
    for i, f in enumerate(features):
        letter = get_column_letter(i + 1)
        row = i + 3
        terms.append("model!$B$%d*IF(ISBLANK(%s{r}),model!$C$%d,%s{r})" % (row, letter, row, letter))
    z = "model!$B$2+" + "+".join(terms)
    if spec["problem_type"] == "CLASSIFICATION":
        c0, c1 = (excel_text(c) for c in spec["classes"])
        formula = "=IF(1/(1+EXP(-(%s)))>=0.5,%s,%s)" % (z, c1, c0)
    else:
        formula = "=" + z
    count = min(rows, len(x))
    for r in range(count):
        excel_row = r + 2
        values = [cell_value(x[f].iloc[r]) for f in features]
        append_values(data, values + [cell_value(y.iloc[r])], formula.replace("{r}", str(excel_row)))
    replace_own(path, book.save, binary=True, dir_fd=dir_fd)
    return count


class Models:
    """The last model loaded, kept for the next prediction by its path and the hash the node
    recorded for it. The file is read and checked against that hash for every prediction: a
    model is used only while its file holds the bytes the build recorded."""

    def __init__(self):
        self._key, self._model = None, None

    def load(self, request):
        with open_own(request["model_path"], "rb") as f:
            payload = f.read()
        # Only the bytes the build recorded are ever unpickled.
        if hashlib.sha256(payload).hexdigest() != request["sha256"]:
            raise PermissionError("The model file does not match the one the node built; it was changed and is not loaded")
        key = (request["model_path"], request["sha256"])
        if key != self._key:
            self._key, self._model = None, None
            self._model = pickle.loads(payload)
            self._key = key
        return self._model


def read_exact(stream, count, into=None):
    # Into `into` (a contiguous numpy array of `count` bytes) when given.
    buffer = np.empty(count, dtype=np.uint8) if into is None else into
    view = memoryview(buffer).cast("B")
    got = 0
    while got < count:
        read = stream.readinto(view[got:])
        if not read:
            raise EOFError("The node's data ended after %d of %d bytes" % (got, count))
        got += read
    return buffer


def texts_of(data, offsets, present):
    bounds = offsets.tolist()
    if data.isascii():
        text = data.decode("ascii")
        values = [text[a:b] for a, b in zip(bounds, bounds[1:])]
    else:
        values = [data[a:b].decode("utf-8", "replace") for a, b in zip(bounds, bounds[1:])]
    out = np.empty(len(values), dtype=object)
    out[:] = values
    if present is not None:
        out[~present] = None
    return out


def as_read(values):
    # Texts typed as pandas' CSV reader types a column of them, as the data a model learnt from
    # was read: integers (floats when one is missing), numbers, booleans or texts, with its
    # missing-value texts missing.
    texts = pd.Series(values, dtype=object)
    missing = texts.isna() | texts.isin(NA_TEXTS)
    texts = texts.where(~missing)
    present = texts[~missing]
    if present.empty:
        return pd.Series(np.nan, index=texts.index, dtype="float64")
    numbers = pd.to_numeric(present, errors="coerce")
    if numbers.notna().all():
        if pd.api.types.is_integer_dtype(numbers) and not missing.any():
            return numbers
        return pd.to_numeric(texts, errors="coerce").astype("float64")
    bools = present.map(BOOL_TEXTS)
    if bools.notna().all():
        if not missing.any():
            return bools.astype(bool)
        out = pd.Series(np.nan, index=texts.index, dtype=object)
        out[~missing] = bools
        return out
    return texts


def read_frame(stream):
    # The numbers in one block, read in place (the frame of them is no copy), and the texts typed
    # as the CSV reader types them.
    rows, count = struct.unpack("<QI", read_exact(stream, 12))
    header = []
    numbers = np.empty((rows, count), dtype="<f8", order="F")
    number_names, texts = [], {}
    for _ in range(count):
        (size,) = struct.unpack("<I", read_exact(stream, 4))
        name = read_exact(stream, size).tobytes().decode("utf-8")
        kind, masked = struct.unpack("<cB", read_exact(stream, 2))
        present = read_exact(stream, rows) != 0 if masked else None
        if kind == b"f":
            read_exact(stream, rows * 8, numbers[:, len(number_names)])
            number_names.append(name)
        elif kind == b"s":
            offsets = read_exact(stream, (rows + 1) * 8).view("<i8")
            texts[name] = as_read(texts_of(read_exact(stream, int(offsets[-1])).tobytes(), offsets, present))
        else:
            raise ValueError("The node sent a column of unknown type %r" % kind)
        header.append(name)
    frame = pd.DataFrame(numbers[:, :len(number_names)], columns=number_names, index=pd.RangeIndex(rows), copy=False)
    return frame, texts, header


def write_column(stream, kind, array, present=None):
    stream.write(kind + (b"\1" if present is not None else b"\0"))
    if present is not None:
        stream.write(memoryview(np.ascontiguousarray(present, dtype=np.uint8)))
    stream.write(memoryview(np.ascontiguousarray(array)).cast("B"))


def write_texts(stream, texts, present):
    encoded = [t.encode("utf-8") for t in texts]
    offsets = np.zeros(len(encoded) + 1, dtype="<i8")
    np.cumsum(np.fromiter(map(len, encoded), dtype=np.int64, count=len(encoded)), out=offsets[1:])
    write_column(stream, b"s", offsets, present)
    stream.write(b"".join(encoded))


def write_frame(stream, name, values):
    # One column: integers, floats and booleans as they are; anything else as texts, each
    # distinct text once with the codes of the rows ('c': rows int32 codes, -1 missing, then
    # the texts as a column of their own).
    values = np.asarray(values)
    rows = len(values)
    encoded_name = name.encode("utf-8")
    stream.write(struct.pack("<QII", rows, 1, len(encoded_name)) + encoded_name)
    kind = values.dtype.kind
    if kind == "b":
        write_column(stream, b"b", values.astype(np.uint8))
    elif kind == "i" or (kind == "u" and (rows == 0 or int(values.max()) <= np.iinfo(np.int64).max)):
        write_column(stream, b"i", values.astype("<i8", copy=False))
    elif kind == "f":
        write_column(stream, b"f", values.astype("<f8", copy=False))
    else:
        codes, uniques = pd.factorize(values, use_na_sentinel=True)
        write_column(stream, b"c", codes.astype("<i4", copy=False))
        stream.write(struct.pack("<Q", len(uniques)))
        write_texts(stream, [str(v) for v in uniques], None)


def warm_up():
    # What a prediction loads on its way, loaded ahead of it: the estimators' modules, and a
    # pipeline of each kind of feature fitted and used once.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for module, name, _ in list(CLASSIFIERS.values()) + list(REGRESSORS.values()):
            __import__(module, fromlist=[name])
        frame = pd.DataFrame({"n": [0.0, 1.0, 2.0, 3.0], "t": ["a", "b", "a", "b"]})
        types = {"n": "number", "t": "text"}
        for scale in (False, True):
            pipeline = make_pipeline(["n", "t"], types, estimator(CLASSIFIERS, "lr"), scale)
            pipeline.fit(prepare(frame, ["n", "t"], types), [0, 1, 0, 1])
            pipeline.predict(prepare(frame, ["n", "t"], types))


def let_go(most):
    # The memory a prediction freed stays with the program for the next (the node starts it with
    # an allocator that keeps it); all it holds beyond `most` bytes goes back to the system.
    if most is None:
        return
    with open("/proc/self/statm") as f:
        resident = int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
    if resident > most:
        import ctypes
        try:
            ctypes.CDLL(None).malloc_trim(0)
        except (OSError, AttributeError):  # pragma: no cover - an allocator without it
            pass


# How often a waiting program looks for a model to load ahead, in seconds.
PRELOAD_POLL_S = 0.1


def wait_for_input(idle_s, held, folder, models):
    # True once the node's request begins (or its input ends); False after `idle_s` seconds
    # without one or a model to load ahead, which is loaded meanwhile (keeping at most `held`
    # bytes after it).
    import select
    import time
    deadline = time.monotonic() + idle_s
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([sys.stdin], [], [], min(left, PRELOAD_POLL_S))
        if ready:
            return True
        if preload(folder, models):
            let_go(held)
            deadline = time.monotonic() + idle_s


class Blocks:
    # What a frame writes, gathered to go out as one block after its byte count.
    def __init__(self):
        self.parts, self.size = [], 0

    def write(self, data):
        part = memoryview(data).cast("B")
        self.parts.append(part)
        self.size += part.nbytes


def write_block(stream, data=None):
    # A u64 byte count and the bytes (of `data`, a Blocks or bytes).
    if isinstance(data, Blocks):
        stream.write(struct.pack("<Q", data.size))
        for part in data.parts:
            stream.write(part)
    else:
        data = data or b""
        stream.write(struct.pack("<Q", len(data)))
        stream.write(data)


class Request:
    # A prediction's request, read whole: its JSON and its columns.
    def __init__(self, stream):
        (size,) = struct.unpack("<Q", read_exact(stream, 8))
        self.request = json.loads(read_exact(stream, size).tobytes())
        self.x, self.texts, self.header = read_frame(stream)


def predict(models, request):
    features, feature_types = request.request["features"], request.request["feature_types"]
    if request.header != features:
        raise ValueError("The node sent the columns %s for the features %s" % (request.header, features))
    model = models.load(request.request)
    x = request.x
    # Numbers arrive as the floats prepare() makes of them; the rest is prepared here.
    for name, column in request.texts.items():
        x[name] = prepared(column, feature_types[name])
    if list(x.columns) != features:
        x = x[features]
    frame = Blocks()
    write_frame(frame, "prediction", model.predict(x))
    return {"rows": len(x)}, frame


def error_answer(error):
    return {"status": "error", "error": "%s: %s" % (type(error).__name__, error), "traceback": traceback.format_exc()}


def serve(stream, answer_stream, idle_s, held, folder, models):
    # One prediction after another, each answered whole before the next is read, keeping at most
    # `held` bytes between them. A request that cannot be read whole leaves the input out of
    # step: it is answered, and the program ends.
    while idle_s is None or wait_for_input(idle_s, held, folder, models):
        try:
            head = stream.read(8)
        except OSError:
            return
        if not head:
            return
        frame, in_step = None, False
        try:
            request = Request(PrefixedStream(head, stream))
            in_step = True
            answer, frame = predict(models, request)
            answer["status"] = "ok"
        except Exception as error:
            answer, frame = error_answer(error), None
        request = None
        write_block(answer_stream, json.dumps(answer).encode("utf-8"))
        write_block(answer_stream, frame)
        answer_stream.flush()
        frame = None
        sys.stderr.flush()
        if not in_step:
            return
        let_go(held)


class MadeUpRows:
    # A prediction's request, as the node sends it, of `rows` made-up rows for the model a
    # request names: 0.0 in each number and "a" in each text (every column a view of one buffer).
    def __init__(self, request, rows):
        body = json.dumps(request).encode("utf-8")
        features, feature_types = request["features"], request["feature_types"]
        numbers = np.zeros(rows, dtype="<f8")
        offsets = np.arange(rows + 1, dtype="<i8")
        texts = b"a" * rows
        parts = [struct.pack("<Q", len(body)), body, struct.pack("<QI", rows, len(features))]
        for name in features:
            encoded = name.encode("utf-8")
            parts.append(struct.pack("<I", len(encoded)) + encoded)
            if feature_types[name] == "number":
                parts += [b"f\0", numbers]
            else:
                parts += [b"s\0", offsets, texts]
        self.parts = [memoryview(part).cast("B") for part in parts]
        self.parts.reverse()

    def readinto(self, view):
        while self.parts and not self.parts[-1].nbytes:
            self.parts.pop()
        if not self.parts:
            return 0
        count = min(self.parts[-1].nbytes, len(view))
        view[:count] = self.parts[-1][:count]
        self.parts[-1] = self.parts[-1][count:]
        return count


def preload(folder, models):
    # The model the node told the program of, if any (True then), loaded (checked as a
    # prediction checks it) and used once, through a prediction's own path, on as many made-up
    # rows as the node expects its first prediction to have. A program's first prediction of a
    # size pays about a second per 1M rows x 20 features more than its next (it takes the memory
    # of its arrays from the system, and the code paths run for the first time): this pays it
    # before the prediction comes, and the memory stays (see let_go). Whatever fails here, the
    # program stays one that loads each prediction's model itself.
    path = os.path.join(folder, "preload.json")
    try:
        with open_own(path, "r") as f:
            told = json.load(f)
    except FileNotFoundError:
        return False
    except Exception:
        told = None
    os.unlink(path)
    if not isinstance(told, dict):
        told = {}
    try:
        rows = max(0, int(told.get("rows") or 0))
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            models.load(told)
            if rows:
                predict(models, Request(MadeUpRows(told, rows)))
        outcome = {"status": "ok", "rows": rows}
    except Exception as error:
        outcome = error_answer(error)
    outcome["model_path"] = told.get("model_path")
    write_json(os.path.join(folder, "preloaded.json"), outcome)
    return True


class PrefixedStream:
    # `stream` with `head`, already read from it, in front.
    def __init__(self, head, stream):
        self.head, self.stream = head, stream

    def readinto(self, view):
        if self.head:
            count = min(len(self.head), len(view))
            view[:count] = self.head[:count]
            self.head = self.head[count:]
            return count
        return self.stream.readinto(view)


def excel(folder, request):
    # In the model's folder: its files, and the workbook in its folder "excel".
    with open_own("excel_model.json", "r") as f:
        spec = json.load(f)
    with open_own("holdout.csv", "r") as f:
        holdout = pd.read_csv(f, low_memory=False)
    excel_dir = os.open("excel", os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC)
    try:
        count = write_workbook(spec, holdout[spec["features"]], holdout[spec["target"]], int(request["rows"]), request["xl_name"],
                               excel_dir)
    finally:
        os.close(excel_dir)
    return {"rows": count}


def main():
    command, folder = sys.argv[1], sys.argv[2]
    if command == "build":
        Build(folder, json.load(sys.stdin)).run()
        return 0
    if command == "predict":
        # The answers' own stream: whatever else writes to the standard output goes to the error
        # stream instead of into an answer.
        answer_stream = os.fdopen(os.dup(1), "wb")
        os.dup2(2, 1)
        idle_s, held = None, None
        models = Models()
        if len(sys.argv) > 3:
            # Started ahead of its predictions: ready for the first when it comes.
            idle_s = float(sys.argv[3])
            held = int(sys.argv[4]) if len(sys.argv) > 4 else None
            warm_up()
        # Unbuffered: the columns go straight into their arrays.
        serve(sys.stdin.buffer.raw, answer_stream, idle_s, held, folder, models)
        # Everything is answered: the program ends without taking down the last prediction's
        # arrays and the modules one by one.
        sys.stderr.flush()
        os._exit(0)
    try:
        answer = {"status": "ok"}
        answer.update(excel(folder, json.load(sys.stdin)))
    except Exception as error:
        answer = error_answer(error)
    write_json(os.path.join(folder, "out.json"), answer)
    return 0


if __name__ == "__main__":
    sys.exit(main())
