;;; emacs-eglot.el --- drives quorvel-cli lsp from eglot in a real Emacs  -*- lexical-binding: t; -*-

;; Loaded by emacs-eglot.sh into `emacs -nw' started as a student starts it
;; (an init file with the README's lines in an empty home, quorvel-cli on the
;; PATH): a source and rows files of each base open in their modes, get the
;; command line's messages as flymake diagnostics, and a hover comes as plain
;; text (eglot asks for it without markdown-mode). Writes "ok", "skip: ..." or
;; the failures to $QUORVEL_VERDICT and ends Emacs.

(require 'cl-lib)

(defvar quorvel-test-failures '())

(defun quorvel-test-fail (text)
  (push text quorvel-test-failures))

(defun quorvel-test-expected (command path)
  "The \"N: MESSAGE\" lines quorvel-cli COMMAND prints for PATH."
  (let ((lines '()))
    (dolist (line (process-lines-ignore-status "quorvel-cli" command path))
      (when (string-match "\\`Line \\([0-9]+\\): \\(.*\\)\\'" line)
        (push (format "%s: %s" (match-string 1 line) (match-string 2 line)) lines)))
    (sort lines #'string<)))

(defun quorvel-test-diagnostics ()
  (sort (mapcar (lambda (d)
                  (format "%d: %s" (line-number-at-pos (flymake-diagnostic-beg d))
                          (string-remove-prefix "quorvel: " (flymake-diagnostic-text d))))
                (flymake-diagnostics))
        #'string<))

(defun quorvel-test-file (name mode command)
  "Opens NAME, which must come up in MODE with COMMAND's messages."
  (find-file (expand-file-name name (getenv "QUORVEL_WORK")))
  (unless (eq major-mode mode)
    (quorvel-test-fail (format "%s opened in %s, not %s" name major-mode mode)))
  ;; eglot-ensure connects after the command that opened the file.
  (run-hooks 'post-command-hook)
  (let ((expected (quorvel-test-expected command buffer-file-name))
        (tries 0))
    (when (null expected)
      (quorvel-test-fail (format "%s: quorvel-cli gave no messages to compare with" name)))
    (while (and (< tries 200) (not (equal (quorvel-test-diagnostics) expected)))
      (accept-process-output nil 0.05)
      (setq tries (1+ tries)))
    (unless (equal (quorvel-test-diagnostics) expected)
      (quorvel-test-fail (format "%s: diagnostics %S, quorvel-cli says %S"
                                 name (quorvel-test-diagnostics) expected)))))

(defun quorvel-test-run ()
  (condition-case error
      (if (not (fboundp 'eglot-ensure))
          "skip: eglot is not installed (Emacs 29 has it; the eglot package before)"
        (quorvel-test-file "errors.asm" 'lc3-mode "assemble")
        (let ((server (eglot-current-server)))
          (if (null server)
              (quorvel-test-fail "no eglot server for the source")
            ;; The hover over an opcode: plain text, as this eglot asked.
            (goto-char (point-min))
            (search-forward "ADD")
            (let* ((hover (jsonrpc-request server :textDocument/hover
                                           (eglot--TextDocumentPositionParams)))
                   (contents (plist-get hover :contents)))
              (unless (and (equal (plist-get contents :kind) "plaintext")
                           (not (string-match-p "[`*]" (plist-get contents :value))))
                (quorvel-test-fail (format "hover: %S" contents))))))
        (quorvel-test-file "rows.bin" 'lc3-bin-mode "convert2")
        (quorvel-test-file "rows.hex" 'lc3-hex-mode "convert16")
        (if quorvel-test-failures
            (concat "fail: " (mapconcat #'identity (nreverse quorvel-test-failures) "\n"))
          "ok"))
    (error (format "fail: %S" error))))

(run-with-timer
 0.2 nil
 (lambda ()
   (let ((verdict (quorvel-test-run)))
     (with-temp-file (getenv "QUORVEL_VERDICT")
       (insert verdict "\n")))
   (kill-emacs 0)))
