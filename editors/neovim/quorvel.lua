-- Quorvel's language server for LC-3 sources in Neovim 0.7 and later.
-- Put this file in ~/.config/nvim/plugin/ (or source it from init.lua).
-- Set vim.g.quorvel_cli first if quorvel-cli is not on the PATH.

vim.cmd([[
  augroup quorvel_filetype
    autocmd!
    autocmd BufRead,BufNewFile *.asm setfiletype lc3
  augroup END
]])

local client_id = nil

vim.api.nvim_create_autocmd('FileType', {
  group = vim.api.nvim_create_augroup('quorvel_lsp', { clear = true }),
  pattern = 'lc3',
  callback = function(args)
    -- One server for every LC-3 buffer; a new one if it has stopped.
    if client_id == nil or vim.lsp.client_is_stopped(client_id) then
      client_id = vim.lsp.start_client({
        name = 'quorvel',
        cmd = { vim.g.quorvel_cli or 'quorvel-cli', 'lsp' },
        root_dir = vim.fn.getcwd(),
      })
    end
    if client_id ~= nil then
      vim.lsp.buf_attach_client(args.buf, client_id)
    end
  end,
})
